# daq_add_qtest(NAME [GUI] SOURCES <files...> LIBS <targets...> [TIMEOUT s])
# One Qt Test executable made of test classes that register themselves with
# DAQ_TEST_CLASS (tests/support/testregistry.h). Each class runs in a fresh
# temporary working directory. GUI executables run a QApplication (offscreen)
# and answer message boxes through TestSupport::MessageSeam; the others run a
# QCoreApplication and link no widgets.
function(daq_add_qtest name)
  cmake_parse_arguments(T "GUI" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  if(T_GUI)
    target_link_libraries(${name} PRIVATE daq_testmain_gui)
  else()
    target_link_libraries(${name} PRIVATE daq_testmain_core)
  endif()
  target_link_libraries(${name} PRIVATE ${T_LIBS} Qt5::Test)
  add_dependencies(${name} delivered_db translations)
  add_test(NAME ${name} COMMAND ${name})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 600)
  endif()
  set_tests_properties(${name} PROPERTIES
    TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;DAQ_TEST_DB=${DAQ_DELIVERED_DB};DAQ_QM_DIR=${CMAKE_BINARY_DIR}/translations;DAQ_SOURCE_DIR=${CMAKE_SOURCE_DIR};DAQ_SYSTEM_PYTHON=/usr/bin/python3")
endfunction()

# daq_add_library(NAME SOURCES <files...> LIBS <targets...>)
# One static library of the program: its sources, the source tree as the root
# of its includes ("store/records.h" reads the same everywhere) and the
# libraries it builds on, public (a PRIVATE among LIBS starts the private ones).
function(daq_add_library name)
  cmake_parse_arguments(L "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${L_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${L_LIBS})
endfunction()
