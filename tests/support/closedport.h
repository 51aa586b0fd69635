#pragma once

#include <QAbstractSocket>
#include <QHostAddress>
#include <QTcpSocket>

namespace TestSupport {

// A port on 127.0.0.1 that nothing listens on while this object lives: a
// connection to it is refused. For a test of what a driver or a page does
// when no instrument or server answers.
//
// The port is held, not freed: a socket of this object's own stays bound to
// it (without listening, and without SO_REUSEADDR) until the object goes. A
// port found free and then let go can be taken at once: by another test's
// server (ctest runs the test programs in parallel, and the simulators listen
// on loopback ports the system chooses), or by the connection under test as
// its own local port (a connection whose system-chosen local port is the very
// port it connects to reaches itself on Linux, and its open succeeds). While
// it is held, no server can listen on the port (on 127.0.0.1 or on any
// address) and no connection gets it as its local port.
//
//   TestSupport::ClosedPort closed;
//   QVERIFY(closed.isHeld());
//   ... connect to 127.0.0.1:closed.port() and expect the refusal ...
//
// (Sim::Simulator::stopListening() keeps a simulator's own port bound in the
// same way while the simulator does not listen.)
class ClosedPort
{
public:
    ClosedPort() { m_socket.bind(QHostAddress::LocalHost, 0, QAbstractSocket::DontShareAddress); }
    ClosedPort(const ClosedPort &) = delete;
    ClosedPort &operator=(const ClosedPort &) = delete;

    // Whether the port is held (false only when no port could be bound).
    bool isHeld() const { return m_socket.state() == QAbstractSocket::BoundState && port() != 0; }
    quint16 port() const { return m_socket.localPort(); }

private:
    QTcpSocket m_socket;
};

} // namespace TestSupport
