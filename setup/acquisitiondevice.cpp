/*
 * Builds and runs the page that edits acquisition devices: a form for one device (model, serial
 * number, scan interval and rate, link type, address and port or baud rate, and a channel
 * configuration in one variant) with a table of the stored devices. Double-clicking a row loads it
 * into the form. Test runs DeviceTest on a worker with the model's driver and saves the device
 * when its readings pass; Save and Delete write the database and keep the settings' devices in use
 * (connectedDevices) in step. The indicator is green only while the form holds the settings last
 * tested (m_tested), and the form switches between a stacked and a side-by-side grid to fit the
 * page's height.
 */
#include "acquisitiondevice.h"

#include "acquisitionset.h"
#include "parameterstemp.h"

#include "instruments/ble/blelink.h"
#include "instruments/ble/blenamescan.h"
#include "instruments/channelrecord.h"
#include "instruments/collection.h"
#include "services/driversource.h"
#include "services/serialports.h"
#include "store/devicestore.h"
#include "store/decimaltext.h"
#include "store/settingsrecord.h"
#include "store/utilities.h"
#include "store/vocabulary.h"
#include "widgets/addressvalidators.h"
#include "widgets/form.h"
#include "widgets/messages.h"
#include "widgets/qwaiting.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Style sheets of the connection indicator: green for connected, red otherwise.
const char *const kRed = "background-color:rgb(255, 0, 0)";
const char *const kGreen = "background-color:rgb(0, 255, 0)";
// The device table's column of the configuration name (pages with a configuration list).
const int ConfigColumn = 6;

// Whether a run of either device would go the same way: same instrument,
// link, scan and channel configuration.
bool sameRunSettings(const DeviceRecord &a, const DeviceRecord &b)
{
    // Eight fields are compared; the device number is not, and the configuration is compared by
    // name only, so two records naming the same configuration count as alike.
    return a.model == b.model && a.serialNumber == b.serialNumber && a.scanInterval == b.scanInterval
        && a.scanRate == b.scanRate && a.channelConfig == b.channelConfig && a.signalMode == b.signalMode
        && a.ipCom == b.ipCom && a.portBaudRate == b.portBaudRate;
}

} // namespace

// Delegates with the eight standard baud rates from 1200 to 115200.
AcquisitionDevice::AcquisitionDevice(QWidget *parent)
    : AcquisitionDevice(Variant{true,
                                {QStringLiteral("1200"), QStringLiteral("2400"), QStringLiteral("4800"),
                                 QStringLiteral("9600"), QStringLiteral("19200"), QStringLiteral("38400"),
                                 QStringLiteral("57600"), QStringLiteral("115200")},
                                false},
                        parent)
{
}

AcquisitionDevice::AcquisitionDevice(const Variant &variant, QWidget *parent)
    : QWidget(parent)
    , m_variant(variant)
{
    // Index 0 is the connected text and 1 the disconnected one; setIndicator and the device table
    // pick by that order.
    m_stateTexts << tr("已连接") << tr("未连接");
    m_baudRates = variant.baudRates;
    m_hintTitle = tr("提示");
    m_warningTitle = tr("警告");

    // The widgets must exist before the tables are set up; the driver starts empty and is built on
    // the first test (prepareDriver).
    setupUi();
    m_driver = nullptr;
    setupTables();

    // setupUi has already connected the model box, so adding the first model emits an index change
    // and cb_Mode_clicked fills the lists for it; with no enabled model, Test and Save stay
    // disabled.
    comboBox_Mode->addItems(enabledModels());
    if (comboBox_Mode->count() == 0)
        setActionsEnabled(false);

    comboBox_BaudRate->addItems(m_baudRates);
    // 9600 is chosen when it is in the list; otherwise the first rate stays chosen.
    comboBox_BaudRate->setCurrentText(QStringLiteral("9600"));
    lineEdit_Interval->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]+$")), this));
    lineEdit_Com->setValidator(new Ipv4Validator(this));
    lineEdit_BaudRate->setValidator(new PortValidator(this)); // a TCP port: 1 to 65535

    // A changed setting that a run uses (connection, scan interval and rate,
    // configuration) makes the tested state void.
    auto changed = [this] { connectionChanged(); };
    // Each signal re-compares the whole form with m_tested, so an edit turns the indicator red
    // only when the form then differs from what was tested.
    for (QComboBox *box : {comboBox_Mode, comboBox_Rate, comboBox_Communication, comboBox_Com, comboBox_BaudRate})
        connect(box, QOverload<int>::of(&QComboBox::currentIndexChanged), this, changed);
    for (QLineEdit *edit : {lineEdit_SerialNumber, lineEdit_Interval, lineEdit_Com, lineEdit_BaudRate})
        connect(edit, &QLineEdit::textChanged, this, changed);
    // The configuration selection counts too, since the name of the selected configuration is part
    // of the tested settings.
    if (tableWidget_ChannelList)
        connect(tableWidget_ChannelList, &QTableWidget::itemSelectionChanged, this, changed);
}

// The driver goes with m_work (or with a test still running, once it ends).
AcquisitionDevice::~AcquisitionDevice() = default;

void AcquisitionDevice::setupUi()
{
    setObjectName(QStringLiteral("AcquisitionDevice"));
    resize(974, 618);
    setStyleSheet(QStringLiteral("font: 16pt \"宋体\";"));

    m_pageLayout = new QVBoxLayout(this);
    m_pageLayout->setObjectName(QStringLiteral("verticalLayout"));
    // The main window's page area has margins of its own; rows sit a little
    // closer than the default, so that the page fits the window in the tall
    // line spacing of the CJK fonts.
    m_pageLayout->setContentsMargins(0, 0, 0, 0);
    groupBox = new QGroupBox(this);
    groupBox->setObjectName(QStringLiteral("groupBox"));
    m_groupLayout = Form::make<QGridLayout>(groupBox, "gridLayout_2");
    gridLayout = new QGridLayout();
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setVerticalSpacing(3);

    auto label = [this](const char *name) { return Form::make<QLabel>(groupBox, name); };

    label_Mode = label("label_Mode");
    comboBox_Mode = Form::make<QComboBox>(groupBox, "comboBox_Mode");

    label_SerialNumber = label("label_SerialNumber");
    lineEdit_SerialNumber = Form::make<QLineEdit>(groupBox, "lineEdit_SerialNumber");
    lineEdit_SerialNumber->setMinimumWidth(120);

    label_Interval = label("label_Interval");
    lineEdit_Interval = Form::make<QLineEdit>(groupBox, "lineEdit_Interval");
    lineEdit_Interval->setMaxLength(32);
    lineEdit_Interval->setText(QStringLiteral("1"));
    label_Interval1 = Form::make<QLabel>(groupBox, "label_Interval1");

    label_Rate = label("label_Rate");
    comboBox_Rate = Form::make<QComboBox>(groupBox, "comboBox_Rate");

    label_Communication = label("label_Communication");
    comboBox_Communication = Form::make<QComboBox>(groupBox, "comboBox_Communication");
    pushButton_Connect = Form::make<QPushButton>(groupBox, "pushButton_Connect");
    // Starts red: nothing is tested when the page opens.
    pushButton_Connect->setStyleSheet(QStringLiteral("background-color:Red"));

    label_Com = label("label_Com");
    lineEdit_Com = Form::make<QLineEdit>(groupBox, "lineEdit_Com");
    lineEdit_Com->setText(QStringLiteral("192.168.1.150"));
    comboBox_Com = Form::make<QComboBox>(groupBox, "comboBox_Com");

    label_BaudRate = label("label_BaudRate");
    lineEdit_BaudRate = Form::make<QLineEdit>(groupBox, "lineEdit_BaudRate");
    lineEdit_BaudRate->setText(QStringLiteral("5000"));
    lineEdit_BaudRate->setMaxLength(6);
    comboBox_BaudRate = Form::make<QComboBox>(groupBox, "comboBox_BaudRate");

    m_buttonLayout = new QHBoxLayout();
    m_buttonLayout->setObjectName(QStringLiteral("horizontalLayout"));
    pushButton_Set = Form::make<QPushButton>(groupBox, "pushButton_Set");
    m_buttonLayout->addWidget(pushButton_Set);
    m_buttonLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    pushButton_Test = Form::make<QPushButton>(groupBox, "pushButton_Test");
    m_buttonLayout->addWidget(pushButton_Test);
    pushButton_Delete = Form::make<QPushButton>(groupBox, "pushButton_Delete");
    m_buttonLayout->addWidget(pushButton_Delete);
    pushButton_Save = Form::make<QPushButton>(groupBox, "pushButton_Save");
    m_buttonLayout->addWidget(pushButton_Save);
    // The grid starts stacked; fitFormToRoom may switch it once the page is shown.
    arrangeForm(FormArrangement::Stacked);

    tableWidget_AcquisitionList = Form::make<QTableWidget>(groupBox, "tableWidget_AcquisitionList");
    tableWidget_AcquisitionList->setMinimumHeight(150);

    m_groupLayout->addLayout(gridLayout, 0, 0);
    // Only this variant has the configuration table; every later use of tableWidget_ChannelList
    // checks for it first.
    if (m_variant.configurationList) {
        tableWidget_ChannelList = Form::make<QTableWidget>(groupBox, "tableWidget_ChannelList");
        tableWidget_ChannelList->setMinimumWidth(400);
        tableWidget_ChannelList->setStyleSheet(
            QStringLiteral("QTableWidget::item:selected { background-color: rgb(0, 255, 0) }"));
        m_groupLayout->addWidget(tableWidget_ChannelList, 0, 1);
    } else {
        // The form keeps its own width; the device table below takes the rest.
        m_groupLayout->setColumnStretch(1, 1);
    }
    // The device table spans both columns of the second row of the group.
    m_groupLayout->addWidget(tableWidget_AcquisitionList, 1, 0, 1, 2);
    m_pageLayout->addWidget(groupBox);

    retranslateUi();
    // The indicator is as wide as its longer text, so the editor keeps its
    // width when the state changes.
    Form::reserveWidth(pushButton_Connect, m_stateTexts);

    // Index signals pass the item's text on; a cleared box gives index -1 and so an empty model,
    // which cb_Mode_clicked handles.
    connect(comboBox_Mode, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int index) { cb_Mode_clicked(comboBox_Mode->itemText(index)); });
    connect(comboBox_Communication, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int index) { cb_Communication_clicked(comboBox_Communication->itemText(index)); });
    connect(tableWidget_AcquisitionList, &QTableWidget::cellDoubleClicked, this,
            &AcquisitionDevice::tw_Acquisition_doubleClicked);
    connect(pushButton_Save, &QPushButton::clicked, this, &AcquisitionDevice::pt_Save_clicked);
    connect(pushButton_Test, &QPushButton::clicked, this, &AcquisitionDevice::pt_Test_clicked);
    connect(pushButton_Delete, &QPushButton::clicked, this, &AcquisitionDevice::pt_Delete_clicked);
    connect(pushButton_Set, &QPushButton::clicked, this, &AcquisitionDevice::pt_Set_clicked);
}

// --- Arrangement of the form ---------------------------------------------------------

void AcquisitionDevice::arrangeForm(FormArrangement arrangement)
{
    m_arrangement = arrangement;
    // Out of the grid, the widgets keep their parent; the button row is put back as it is.
    while (QLayoutItem *item = gridLayout->takeAt(0)) {
        // The button row's item is the layout itself; it is re-added below, and deleting it would
        // delete the buttons' layout.
        if (item != m_buttonLayout)
            delete item;
    }
    // Stretches and minimum widths from the side-by-side arrangement are cleared, so a stacked
    // grid does not keep them.
    for (int c = 0; c < gridLayout->columnCount(); ++c) {
        gridLayout->setColumnStretch(c, 0);
        gridLayout->setColumnMinimumWidth(c, 0);
    }
    // A field with the unit or indicator beside it (columns 1 and 2 of a group).
    struct Row {
        QLabel *label;
        QList<QWidget *> fields; // spanning both columns, in one cell
        QWidget *beside;         // second column, or none
    };
    // Seven rows: the first four are the device's own settings, the last three its connection.
    const QList<Row> rows{{label_Mode, {comboBox_Mode}, nullptr},
                          {label_SerialNumber, {lineEdit_SerialNumber}, nullptr},
                          {label_Interval, {lineEdit_Interval}, label_Interval1},
                          {label_Rate, {comboBox_Rate}, nullptr},
                          {label_Communication, {comboBox_Communication}, pushButton_Connect},
                          {label_Com, {lineEdit_Com, comboBox_Com}, nullptr},
                          {label_BaudRate, {lineEdit_BaudRate, comboBox_BaudRate}, nullptr}};
    const bool sideBySide = arrangement == FormArrangement::SideBySide;
    for (int i = 0; i < rows.size(); ++i) {
        // Side by side: the device's own settings on the left, its connection on the right.
        const int row = sideBySide && i >= 4 ? i - 4 : i;
        const int column = sideBySide && i >= 4 ? 3 : 0;
        gridLayout->addWidget(rows.at(i).label, row, column);
        for (QWidget *field : rows.at(i).fields)
            gridLayout->addWidget(field, row, column + 1, 1, rows.at(i).beside ? 1 : 2);
        if (rows.at(i).beside)
            gridLayout->addWidget(rows.at(i).beside, row, column + 2);
    }
    // Side by side the device table takes the height the form leaves, and the
    // configuration list beside the form is as tall as the form.
    m_groupLayout->setRowStretch(1, sideBySide ? 1 : 0);
    if (tableWidget_ChannelList)
        tableWidget_ChannelList->setSizePolicy(QSizePolicy::Expanding,
                                               sideBySide ? QSizePolicy::Ignored : QSizePolicy::Expanding);
    // Side by side, the buttons go under the connection half at row 3, and the empty column 2
    // separates the halves by at least four spacings (24 pixels for a spacing of 6 or less).
    if (sideBySide) {
        gridLayout->addLayout(m_buttonLayout, 3, 3, 1, 3);
        gridLayout->setColumnMinimumWidth(2, qMax(gridLayout->horizontalSpacing(), 6) * 4); // between the halves
        gridLayout->setColumnStretch(1, 1);
        gridLayout->setColumnStretch(4, 1);
    } else {
        // Stacked, the buttons take row 7, under the seven form rows.
        gridLayout->addLayout(m_buttonLayout, 7, 0, 1, 3);
    }
    // The layouts above the form keep the sizes they measured until told.
    gridLayout->invalidate();
    m_groupLayout->invalidate();
    groupBox->updateGeometry();
    m_pageLayout->invalidate();
}

void AcquisitionDevice::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The page is shown in the main window's page area: it follows that
    // area's size, which it may exceed (the area scrolls then). The area
    // itself is watched, not its viewport, whose size changes as its scroll
    // bars come and go.
    QWidget *room = parentWidget();
    if (room)
        if (auto *area = qobject_cast<QAbstractScrollArea *>(room->parentWidget()); area && area->viewport() == room)
            room = area;
    // The filter moves when the page is put into another area, so only the current room is
    // watched.
    if (room != m_room) {
        if (m_room)
            m_room->removeEventFilter(this);
        m_room = room;
        if (room)
            room->installEventFilter(this);
    }
    // Runs on every show, since the room may have been resized while the page was hidden.
    fitFormToRoom();
}

void AcquisitionDevice::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (!m_room)
        fitFormToRoom(); // a window of its own
}

bool AcquisitionDevice::eventFilter(QObject *watched, QEvent *event)
{
    // Only the room's resizes refit the form; every event is passed on.
    if (watched == m_room && event->type() == QEvent::Resize)
        fitFormToRoom();
    return QWidget::eventFilter(watched, event);
}

// Rearranges the grid as a side effect; callers put back the arrangement that was shown.
QSize AcquisitionDevice::minimumSizeArranged(FormArrangement arrangement)
{
    arrangeForm(arrangement);
    return minimumSizeHint();
}

// Where the page has less height than its form stacked above the device
// table needs (a laptop's screen), the form's two halves go side by side when
// the width allows, so that the device table keeps its rows in view instead
// of scrolling away. Otherwise the form stays stacked.
void AcquisitionDevice::fitFormToRoom()
{
    // arrangeForm changes the layouts, which can resize the room and re-enter this method through
    // the event filter; the flag stops that.
    if (m_fitting)
        return;
    m_fitting = true;
    const QSize room = m_room ? m_room->contentsRect().size() : size();
    const FormArrangement shown = m_arrangement;
    // Both sizes are measured once, on the first fit, by trying each arrangement and then
    // restoring the one shown.
    if (!m_stackedHeight || !m_sideBySideWidth) {
        m_stackedHeight = minimumSizeArranged(FormArrangement::Stacked).height();
        m_sideBySideWidth = minimumSizeArranged(FormArrangement::SideBySide).width();
        arrangeForm(shown);
    }
    // With a stacked height of 700 and a side-by-side width of 900, a room of 1000 x 600 goes side
    // by side, while 800 x 600 and 1000 x 750 stay stacked.
    const FormArrangement wanted = room.height() < m_stackedHeight && room.width() >= m_sideBySideWidth
                                       ? FormArrangement::SideBySide
                                       : FormArrangement::Stacked;
    if (wanted != m_arrangement)
        arrangeForm(wanted);
    m_fitting = false;
}

void AcquisitionDevice::retranslateUi()
{
    setWindowTitle(tr("采集设备"));
    groupBox->setTitle(tr("采集设备设置"));
    label_Mode->setText(tr("设备型号："));
    label_SerialNumber->setText(tr("序列号："));
    label_Interval->setText(tr("扫描间隔："));
    label_Interval1->setText(tr("秒"));
    label_Rate->setText(tr("采集速率："));
    label_Communication->setText(tr("通讯方式："));
    pushButton_Connect->setText(tr("未连接"));
    label_Com->setText(tr("端口号："));
    label_BaudRate->setText(tr("波特率："));
    pushButton_Set->setText(tr("设备设置"));
    pushButton_Test->setText(tr("测试"));
    pushButton_Delete->setText(tr("删除"));
    pushButton_Save->setText(tr("保存"));
}

void AcquisitionDevice::setupTables()
{
    // Two columns, name and time, selected a whole row at a time and never edited in place.
    if (QTableWidget *configs = tableWidget_ChannelList) {
        configs->setColumnCount(2);
        configs->setHorizontalHeaderLabels({tr("名称"), tr("时间")});
        configs->verticalHeader()->setVisible(false);
        configs->setEditTriggers(QAbstractItemView::NoEditTriggers);
        configs->setSelectionBehavior(QAbstractItemView::SelectRows);
        configs->setSelectionMode(QAbstractItemView::SingleSelection);
        configs->horizontalHeader()->setStretchLastSection(true);
    }

    QTableWidget *devices = tableWidget_AcquisitionList;
    QStringList headers{tr("序号"),     tr("连接状态"), tr("设备型号"),          tr("序列号"),
                        tr("扫描间隔"), tr("采集速率"), tr("通讯类型"),          tr("IP/COM"),
                        tr("Port/BaudRate")};
    // The configuration column goes in at ConfigColumn (6), moving the address and port columns
    // right; refreshDeviceTable inserts its cell at the same index.
    if (m_variant.configurationList)
        headers.insert(ConfigColumn, tr("配置文件"));
    devices->setColumnCount(headers.size());
    devices->setHorizontalHeaderLabels(headers);
    devices->verticalHeader()->setVisible(false);
    devices->setEditTriggers(QAbstractItemView::NoEditTriggers);
    devices->setSelectionBehavior(QAbstractItemView::SelectRows);
    devices->setSelectionMode(QAbstractItemView::SingleSelection);
}

void AcquisitionDevice::setSettings(SettingsRecord *settings)
{
    m_settings = settings;
    // Refilled because the state column depends on the settings' devices in use.
    refreshDeviceTable();
}

bool AcquisitionDevice::workerRunning() const
{
    return m_work.isRunning();
}

bool AcquisitionDevice::mayClose()
{
    // A close is refused while a test runs on the worker, since the worker holds the driver.
    if (!workerRunning())
        return true;
    Messages::inform(this, m_hintTitle, tr("设备测试中，请稍候！"));
    return false;
}

void AcquisitionDevice::closeEvent(QCloseEvent *event)
{
    if (mayClose())
        event->accept();
    else
        event->ignore();
}

// --- Indicator -------------------------------------------------------------------

void AcquisitionDevice::setIndicator(bool connected)
{
    // The indicator's text and colour follow the flag; indicatorConnected also compares the form
    // with m_tested.
    m_connected = connected;
    pushButton_Connect->setText(m_stateTexts.at(connected ? 0 : 1));
    pushButton_Connect->setStyleSheet(QLatin1String(connected ? kGreen : kRed));
}

bool AcquisitionDevice::indicatorConnected() const
{
    // Green alone is not enough: the form must also still hold the tested settings.
    return m_connected && editorSettings() == m_tested;
}

void AcquisitionDevice::connectionChanged()
{
    // Skipped while a row is being loaded and its fields change one by one; the loader compares
    // once at the end.
    if (m_connected && !m_loading && !(editorSettings() == m_tested))
        setIndicator(false);
}

AcquisitionDevice::Tested AcquisitionDevice::editorSettings() const
{
    Tested t;
    t.model = comboBox_Mode->currentText();
    t.serial = lineEdit_SerialNumber->text();
    // Rate and link type are kept in the canonical form the records store, so they compare with
    // m_tested, which is built from stored values.
    t.rate = toCanonical(comboBox_Rate->currentText());
    t.commType = toCanonical(comboBox_Communication->currentText());
    // Only the visible pair of address fields counts: the line edits for a network link, the combo
    // boxes otherwise.
    if (t.commType == CommType::network()) {
        t.address = lineEdit_Com->text();
        t.param = lineEdit_BaudRate->text();
    } else {
        t.address = comboBox_Com->currentText();
        t.param = comboBox_BaudRate->currentText();
    }
    t.config = channelSettingsName();
    // A text that is not a number reads as 0.
    t.interval = lineEdit_Interval->text().toDouble();
    return t;
}

// --- Editor ----------------------------------------------------------------------

void AcquisitionDevice::setActionsEnabled(bool enabled)
{
    pushButton_Test->setEnabled(enabled);
    pushButton_Save->setEnabled(enabled);
}

void AcquisitionDevice::cb_Mode_clicked(QString model)
{
    if (workerRunning())
        return; // the busy box holds the user off; the driver is in use
    // The old model's driver is released through m_work; a new one is built on the next test.
    m_work.dispose(m_driver);
    m_driver = nullptr;
    m_description.reset();
    m_describedModel.clear();
    // The unoffered model is the one a loaded device brought into the box; choosing any other
    // model removes it.
    const bool offered = model != m_unofferedModel;
    if (offered)
        dropUnofferedModel();
    // The configuration list follows the model, an empty one included.
    refreshConfigTable(model);
    if (model.isEmpty())
        return;
    // The model's rates and link types; empty when no driver exists for the model.
    m_description = DriverSource::describe(model);
    comboBox_Rate->clear();
    if (!offered) {
        // A stored device's own model, shown as it is: its lists where its
        // driver describes them, and neither test nor save (modelOffered).
        setActionsEnabled(false);
        comboBox_Communication->clear();
        if (m_description) {
            for (const QString &rate : m_description->rates)
                comboBox_Rate->addItem(toDisplay(rate));
            for (const QString &type : m_description->commTypes)
                comboBox_Communication->addItem(toDisplay(type));
        }
        return;
    }
    // An offered model without a driver can be chosen but neither tested nor saved, and the user
    // is warned.
    if (!m_description) {
        comboBox_Communication->clear();
        setActionsEnabled(false);
        Messages::warn(this, m_warningTitle, tr("设备型号没有可用的驱动：") + model);
        return;
    }
    // prepareDriver builds the driver for m_describedModel, which stays empty for an unoffered
    // model.
    m_describedModel = model;
    setActionsEnabled(true);
    for (const QString &rate : m_description->rates)
        comboBox_Rate->addItem(toDisplay(rate));
    // Filling the link box emits its index change, which shows the matching address fields and
    // lists the ports.
    comboBox_Communication->clear();
    for (const QString &type : m_description->commTypes)
        comboBox_Communication->addItem(toDisplay(type));
}

void AcquisitionDevice::readOfferedModels()
{
    if (workerRunning())
        return; // the busy box holds the user off; the driver is in use
    // The enabled models are read again; the chosen model stays chosen even when it is no longer
    // enabled.
    const QStringList offered = enabledModels();
    const QString chosen = comboBox_Mode->currentText();
    const bool wasOffered = modelOffered();
    {
        // Signals are blocked while the box is rebuilt, so cb_Mode_clicked does not run for each
        // intermediate entry.
        const QSignalBlocker quiet(comboBox_Mode);
        comboBox_Mode->clear();
        comboBox_Mode->addItems(offered);
        m_unofferedModel.clear();
        // A chosen model that dropped out stays as the last entry, marked as unoffered.
        if (!chosen.isEmpty() && !offered.contains(chosen)) {
            comboBox_Mode->addItem(chosen); // last, as showModel puts it
            m_unofferedModel = chosen;
        }
        comboBox_Mode->setCurrentText(chosen);
    }
    if (chosen.isEmpty()) {
        // The box offered nothing: the first model now offered is chosen, as
        // when the page is built.
        if (comboBox_Mode->count() > 0)
            cb_Mode_clicked(comboBox_Mode->currentText());
        return;
    }
    // A model that stays offered, or stays unoffered, changes nothing else.
    if (modelOffered() == wasOffered)
        return;
    // The chosen model keeps its lists (cb_Mode_clicked fills them alike for
    // a model offered or not) and the form its entries.
    if (modelOffered()) {
        // Offered again: it becomes testable when its description exists, which cb_Mode_clicked
        // read even while it was unoffered.
        m_describedModel = m_description ? chosen : QString();
        setActionsEnabled(m_description.has_value());
    } else {
        // No longer offered: its driver is released and Test and Save are disabled, but its lists
        // and the form's entries stay.
        m_work.dispose(m_driver);
        m_driver = nullptr;
        m_describedModel.clear();
        setActionsEnabled(false);
    }
}

bool AcquisitionDevice::showModel(const QString &model)
{
    // The model is chosen with signals blocked, and cb_Mode_clicked runs only when the choice
    // actually changed, so reloading a row of the same model keeps the form's lists.
    const QString before = comboBox_Mode->currentText();
    {
        const QSignalBlocker quiet(comboBox_Mode);
        // An earlier unoffered model is removed unless it is the one now shown.
        if (model != m_unofferedModel)
            dropUnofferedModel();
        if (comboBox_Mode->findText(model) < 0) {
            comboBox_Mode->addItem(model); // last: taking it out later moves no other entry
            m_unofferedModel = model;
        }
        comboBox_Mode->setCurrentText(model);
    }
    if (comboBox_Mode->currentText() != before)
        cb_Mode_clicked(model);
    return modelOffered();
}

void AcquisitionDevice::dropUnofferedModel()
{
    if (m_unofferedModel.isEmpty())
        return;
    const QSignalBlocker quiet(comboBox_Mode);
    // findText gives -1 when the entry is already gone, and removeItem does nothing for an index
    // out of range.
    comboBox_Mode->removeItem(comboBox_Mode->findText(m_unofferedModel));
    m_unofferedModel.clear();
}

bool AcquisitionDevice::modelOffered() const
{
    // With no unoffered entry every model counts as offered; otherwise only the unoffered entry
    // itself does not.
    return m_unofferedModel.isEmpty() || comboBox_Mode->currentText() != m_unofferedModel;
}

void AcquisitionDevice::tellModelNotOffered()
{
    Messages::warn(this, m_warningTitle,
                   tr("设备型号 %1 不在可选的型号中，此设备不能测试或保存。可选的型号列在 run/config.ini 的 "
                      "[Acquisition] 中的 Mode= 里：把 %1 加入其中，再点击一次“采集设备”。")
                       .arg(comboBox_Mode->currentText()));
}

bool AcquisitionDevice::prepareDriver()
{
    // Built only when a description exists, for m_describedModel; m_work takes it over. A failed
    // build warns and leaves the driver null, so the next test tries again.
    if (!m_driver && m_description)
        m_driver = m_work.adopt(DriverSource::create(m_describedModel));
    if (m_driver)
        return true;
    Messages::warn(this, m_warningTitle, tr("设备型号没有可用的驱动：") + comboBox_Mode->currentText());
    return false;
}

void AcquisitionDevice::showLayoutFor(const QString &type)
{
    const bool network = type == CommType::network();
    // Serial and network links each label the two fields their own way, and any other type gets
    // the third labels; only a network link uses the line edits.
    if (type == CommType::serial()) {
        label_Com->setText(tr("串口号："));
        label_BaudRate->setText(tr("波特率："));
    } else if (network) {
        label_Com->setText(tr("IP地址："));
        label_BaudRate->setText(tr("端口号："));
    } else {
        label_Com->setText(tr("设备名："));
        label_BaudRate->setText(tr("无效："));
    }
    lineEdit_Com->setVisible(network);
    lineEdit_BaudRate->setVisible(network);
    comboBox_Com->setVisible(!network);
    comboBox_BaudRate->setVisible(!network);
}

void AcquisitionDevice::showWaitBox(const QString &text)
{
    // A new box replaces the earlier one, which is deleted; resetting m_waitBox closes it.
    m_waitBox = std::make_unique<QWaiting>(this);
    m_waitBox->setText(text);
    m_waitBox->show();
}

void AcquisitionDevice::fillPortNames(const QString &type, const QString &select)
{
    // The box is emptied for every type; a network link leaves it empty.
    comboBox_Com->clear();
    if (type == CommType::serial()) {
        comboBox_Com->addItems(serialPortNames());
        // A remembered port that no longer exists leaves the first port chosen.
        if (!select.isEmpty())
            comboBox_Com->setCurrentText(select);
        return;
    }
    if (type != CommType::bluetooth())
        return;
    // One scanner is made on first need and reused; its finished signal reaches
    // bluetoothNamesScanned.
    if (!m_bluetoothScan) {
        m_bluetoothScan = new BleNameScan(this);
        connect(m_bluetoothScan, &BleNameScan::finished, this, &AcquisitionDevice::bluetoothNamesScanned);
    }
    // The entry to choose is remembered until the names arrive.
    m_bluetoothSelect = select;
    // The wait box opens only when a scan actually started; an unset m_waitBox is how the row
    // loader tells that no scan is pending.
    if (m_bluetoothScan->start(BleLink::shared()))
        showWaitBox(tr("蓝牙扫描中，请稍等..."));
}

void AcquisitionDevice::bluetoothNamesScanned(bool ok, const QStringList &names)
{
    m_waitBox.reset();
    comboBox_Com->clear();
    if (ok) // none when no scan was possible (no adapter, radio off)
        comboBox_Com->addItems(names);
    if (!m_bluetoothSelect.isEmpty())
        comboBox_Com->setCurrentText(m_bluetoothSelect);
    m_bluetoothSelect.clear();
    // A scan started while a row was loading ends the load here: m_loading is cleared and the form
    // is compared now that the device name is chosen.
    if (m_loadingScan) {
        m_loadingScan = false;
        m_loading = false;
        connectionChanged();
    }
}

void AcquisitionDevice::cb_Communication_clicked(QString text)
{
    const QString type = toCanonical(text);
    // A cleared box gives an empty text, which is not a known type and is ignored.
    if (!CommType::isKnown(type))
        return;
    showLayoutFor(type);
    // A row being loaded fills the port box itself, with its own entry chosen.
    if (type != CommType::network() && !m_loading)
        fillPortNames(type);
}

void AcquisitionDevice::refreshDeviceTable()
{
    QTableWidget *t = tableWidget_AcquisitionList;
    t->setRowCount(0);
    m_deviceRows.clear();
    // Every stored device, read from the database again; m_deviceRows keeps them in row order for
    // the double-click handler.
    selectAcquisitionDevices(m_deviceRows, QString());
    for (int i = 0; i < m_deviceRows.size(); ++i) {
        const DeviceRecord &d = m_deviceRows.at(i);
        t->insertRow(i);
        // The state column shows connected when the device number is among the settings' devices
        // in use; the interval shows 6 significant digits, so 0.1234567 appears as 0.123457.
        QStringList cells{QString::number(d.number),
                                m_stateTexts.at(isInUse(d.number) ? 0 : 1),
                                d.model,
                                d.serialNumber,
                                QString::number(d.scanInterval, 'g', 6),
                                toDisplay(d.scanRate),
                                toDisplay(d.signalMode),
                                d.ipCom,
                                d.portBaudRate};
        if (m_variant.configurationList)
            cells.insert(ConfigColumn, d.channelConfig);
        for (int c = 0; c < cells.size(); ++c)
            t->setItem(i, c, new QTableWidgetItem(cells.at(c)));
    }
    t->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    t->resizeColumnsToContents();
}

void AcquisitionDevice::refreshConfigTable(const QString &model)
{
    QTableWidget *t = tableWidget_ChannelList;
    if (!t)
        return;
    t->setRowCount(0);
    QList<ChannelConfigRecord> any, own;
    // Configurations stored under Word::empty() come first, then the model's own; m_configRows
    // keeps that order, so a selected row maps back to its record.
    selectChannelConfigsByMode(any, Word::empty());
    // When the model equals Word::empty() the second query is skipped, so the same rows are not
    // read twice.
    if (model != Word::empty())
        selectChannelConfigsByMode(own, model);
    m_configRows = any + own;
    int row = 0;
    for (const ChannelConfigRecord &c : qAsConst(m_configRows)) {
        t->insertRow(row);
        t->setItem(row, 0, new QTableWidgetItem(c.name));
        t->setItem(row, 1, new QTableWidgetItem(c.createTime));
        ++row;
    }
    // Stretch is off while measuring, so the name column gets its content width; it is turned back
    // on so the time column fills the rest.
    t->horizontalHeader()->setStretchLastSection(false);
    t->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    t->resizeColumnsToContents();
    t->horizontalHeader()->setStretchLastSection(true);
}

int AcquisitionDevice::selectedConfigRow() const
{
    if (!tableWidget_ChannelList)
        return -1;
    const QModelIndexList rows = tableWidget_ChannelList->selectionModel()->selectedRows();
    // A selection beyond m_configRows counts as no selection.
    if (rows.isEmpty() || rows.first().row() >= m_configRows.size())
        return -1;
    return rows.first().row();
}

QString AcquisitionDevice::selectedConfigName() const
{
    const int row = selectedConfigRow();
    return row < 0 ? QString() : m_configRows.at(row).name;
}

bool AcquisitionDevice::hasSelectedConfig() const
{
    return selectedConfigRow() >= 0;
}

bool AcquisitionDevice::hasChannelSettings() const
{
    return hasSelectedConfig();
}

QString AcquisitionDevice::channelSettingsName() const
{
    return selectedConfigName();
}

bool AcquisitionDevice::loadChannelsForSave()
{
    if (!hasSelectedConfig()) {
        Messages::warn(this, m_warningTitle, tr("请先选择配置文件！"));
        return false;
    }
    // Reads the selected configuration from the database; one from which no channel records can be
    // built is refused with the same hint.
    loadSelectedConfig();
    QList<ChannelRecord> records;
    if (!buildChannelRecords(records)) {
        Messages::warn(this, m_warningTitle, tr("请先选择配置文件！"));
        return false;
    }
    return true;
}

void AcquisitionDevice::loadSelectedConfig()
{
    QList<ChannelConfigRecord> found;
    // When the name is not found, only channelCount is reset to 0, which marks the configuration
    // as empty for later checks.
    if (hasSelectedConfig() && selectChannelConfigs(found, selectedConfigName()) && !found.isEmpty())
        m_currentConfig = found.first();
    else
        m_currentConfig.channelCount = 0;
}

bool AcquisitionDevice::buildChannelRecords(QList<ChannelRecord> &records) const
{
    // Delegates to the free function of the same name with the loaded configuration.
    return ::buildChannelRecords(m_currentConfig, records);
}

void AcquisitionDevice::tw_Acquisition_doubleClicked(int row, int column)
{
    Q_UNUSED(column)
    if (row < 0 || row >= m_deviceRows.size())
        return;
    const DeviceRecord d = m_deviceRows.at(row);
    const QString type = d.signalMode;
    // The stored interval in full: the table shows it to 6 digits only, and a
    // save that changes nothing must neither round it nor count as an edit.
    const QString interval = scanIntervalText(d.scanInterval);

    // m_loading keeps connectionChanged from comparing while the fields are set one by one, and
    // keeps cb_Communication_clicked from filling the port box itself.
    m_loading = true;
    // The device's own model, also one the page does not offer (the list in
    // config.ini was narrowed after it was saved): never another model's.
    const bool offered = showModel(d.model);
    lineEdit_SerialNumber->setText(d.serialNumber);
    lineEdit_SerialNumber->setCursorPosition(0);
    lineEdit_Interval->setText(interval);
    comboBox_Rate->setCurrentText(toDisplay(d.scanRate));
    // Its index change shows the matching fields; the port list is filled below with the stored
    // entry chosen.
    comboBox_Communication->setCurrentText(toDisplay(type));
    if (CommType::isKnown(type)) {
        showLayoutFor(type);
        if (type == CommType::network()) {
            lineEdit_Com->setText(d.ipCom);
            lineEdit_BaudRate->setText(d.portBaudRate);
        } else {
            comboBox_BaudRate->setCurrentText(d.portBaudRate);
            // Set before the ports are filled, as bluetoothNamesScanned ends the load only while
            // it is set.
            m_loadingScan = type == CommType::bluetooth();
            fillPortNames(type, d.ipCom);
            m_loadingScan = m_loadingScan && m_waitBox; // a scan runs and fills the box later
        }
    }
    // Selects the row's configuration by name; a name that is no longer stored leaves the
    // selection as it was.
    for (int r = 0; tableWidget_ChannelList && r < m_configRows.size(); ++r) {
        if (m_configRows.at(r).name == d.channelConfig) {
            tableWidget_ChannelList->selectRow(r);
            break;
        }
    }

    // A row in use counts as tested with the settings of its entry in use; the
    // indicator shows green only when the row holds those and the editor could
    // show all of them.
    DeviceRecord tested = d;
    if (m_settings)
        for (const DeviceRecord &entry : qAsConst(m_settings->connectedDevices))
            if (entry.number == d.number)
                tested = entry;
    // m_tested takes the in-use entry's values when there is one, otherwise the stored row's, so
    // connectionChanged below turns the indicator red when the form differs from them.
    m_tested = Tested{tested.model,  tested.serialNumber, tested.scanRate,      tested.signalMode,
                      tested.ipCom,  tested.portBaudRate, tested.channelConfig, tested.scanInterval};
    setIndicator(isInUse(d.number));
    if (!offered)
        tellModelNotOffered();
    if (m_loadingScan)
        return; // compared once the Bluetooth names are in
    // The comparison that m_loading held off.
    m_loading = false;
    connectionChanged();
}

// --- Save and delete ---------------------------------------------------------------

DeviceRecord AcquisitionDevice::editorRecord(const DeviceRecord &base) const
{
    // Number, model and serial come from base; interval, rate, link, address and configuration
    // come from the editor.
    DeviceRecord d = base;
    d.scanInterval = lineEdit_Interval->text().toDouble();
    d.scanRate = toCanonical(comboBox_Rate->currentText());
    d.signalMode = toCanonical(comboBox_Communication->currentText());
    if (d.signalMode == CommType::network()) {
        d.ipCom = lineEdit_Com->text();
        d.portBaudRate = lineEdit_BaudRate->text();
    } else {
        d.ipCom = comboBox_Com->currentText();
        d.portBaudRate = comboBox_BaudRate->currentText();
    }
    d.channelConfig = channelSettingsName();
    return d;
}

bool AcquisitionDevice::isInUse(int number) const
{
    if (!m_settings)
        return false;
    for (const DeviceRecord &d : m_settings->connectedDevices)
        if (d.number == number)
            return true;
    return false;
}

void AcquisitionDevice::updateInUse(const DeviceRecord &record)
{
    if (!m_settings)
        return;
    QList<DeviceRecord> &inUse = m_settings->connectedDevices;
    // A green indicator means the saved settings are the tested ones: the in-use entry is
    // replaced, or added. Otherwise an entry is dropped only when its run settings differ, so a
    // save that changed nothing keeps the device in use even with a red indicator.
    if (indicatorConnected()) {
        if (isInUse(record.number)) {
            for (DeviceRecord &d : inUse)
                if (d.number == record.number)
                    d = record;
        } else {
            inUse.append(record);
        }
        return;
    }
    // Saved with settings no test passed with: a run must not go on with the
    // entry's old settings, nor with the new ones untested.
    for (int i = inUse.size() - 1; i >= 0; --i)
        if (inUse.at(i).number == record.number && !sameRunSettings(inUse.at(i), record))
            inUse.removeAt(i);
}

void AcquisitionDevice::removeFromInUse(const QString &serial)
{
    if (!m_settings)
        return;
    QList<DeviceRecord> &inUse = m_settings->connectedDevices;
    // Matched by serial number and walked backwards, so removals skip no entry; every entry with
    // that serial goes.
    for (int i = inUse.size() - 1; i >= 0; --i)
        if (inUse.at(i).serialNumber == serial)
            inUse.removeAt(i);
}

AcquisitionDevice::SaveResult AcquisitionDevice::saveDevice()
{
    DeviceRecord d;
    // Model and serial come straight from the form; editorRecord adds the rest.
    d.model = comboBox_Mode->currentText();
    d.serialNumber = lineEdit_SerialNumber->text();
    d = editorRecord(d);
    // Without a selected configuration nothing is written.
    if (!hasChannelSettings())
        return SaveResult::Failed;
    // The number and whether the serial number is stored come from the
    // database in the save's own transaction, not from the rows this page
    // read: another window or program may have saved a device since.
    switch (saveAcquisitionDevice(d, m_variant.updateWritesModel ? DeviceUpdate::ModelToo : DeviceUpdate::KeepModel)) {
    case DeviceSave::Added:
    case DeviceSave::Changed:
        // Only a successful write changes the devices in use.
        updateInUse(d);
        return SaveResult::Saved;
    // The serial belongs to a device of another model. It is refused with its own warning, and
    // Refused rather than Failed keeps the caller from adding a second message.
    case DeviceSave::OtherModel:
        Messages::warn(this, m_warningTitle, tr("该序列号已登记为其他型号的设备：") + d.model);
        return SaveResult::Refused;
    case DeviceSave::Failed:
        break;
    }
    return SaveResult::Failed;
}

bool AcquisitionDevice::checkEditorAddress(QString *address, QString *param, QString *commType) const
{
    const QString type = toCanonical(comboBox_Communication->currentText());
    if (commType)
        *commType = type;
    if (type == CommType::network()) {
        if (address)
            *address = lineEdit_Com->text();
        if (param)
            *param = lineEdit_BaudRate->text();
        // A network link needs both line edits to pass their validators (IPv4 address, port 1 to
        // 65535); other links only need non-empty entries.
        return lineEdit_Com->hasAcceptableInput() && lineEdit_BaudRate->hasAcceptableInput();
    }
    const QString a = comboBox_Com->currentText();
    const QString p = comboBox_BaudRate->currentText();
    if (address)
        *address = a;
    if (param)
        *param = p;
    return !a.isEmpty() && !p.isEmpty();
}

bool AcquisitionDevice::checkMinimumInterval(IntervalCheck when)
{
    QList<ChannelRecord> records;
    // Built from m_currentConfig, so callers load the selected configuration first.
    buildChannelRecords(records);
    // Uses m_description, which both callers check before calling.
    const double minimum = m_description->minScanInterval(toCanonical(comboBox_Rate->currentText()), records);
    // The minimum as the user is told it, to the millisecond and never below
    // it: a product of a time per channel and a count (0.1 s x 12) is a little
    // above the decimal the user types for it (1.2), which must pass.
    const double shown = std::ceil(minimum * 1000.0 - 1e-6) / 1000.0;
    const QString intervalText = lineEdit_Interval->text();
    if (intervalText.toDouble() >= shown)
        return true;
    // Both numbers are shown to 6 significant digits.
    const QString interval = QString::number(intervalText.toDouble(), 'g', 6);
    const QString least = QString::number(shown, 'g', 6);
    QString text;
    // The wording depends on the variant (configuration file or set channels) and on whether the
    // check follows a test or precedes a save.
    if (m_variant.configurationList)
        text = when == IntervalCheck::AfterTest
                   ? tr("设备未保存：扫描间隔 %1 秒小于所选配置文件在此采集速率下的最小扫描间隔 %2 秒。"
                        "请把扫描间隔改为 %2 秒或更长，再测试。")
                   : tr("设备未保存：扫描间隔 %1 秒小于所选配置文件在此采集速率下的最小扫描间隔 %2 秒。"
                        "请把扫描间隔改为 %2 秒或更长，再保存。");
    else
        text = when == IntervalCheck::AfterTest
                   ? tr("设备未保存：扫描间隔 %1 秒小于所设通道在此采集速率下的最小扫描间隔 %2 秒。"
                        "请把扫描间隔改为 %2 秒或更长，再测试。")
                   : tr("设备未保存：扫描间隔 %1 秒小于所设通道在此采集速率下的最小扫描间隔 %2 秒。"
                        "请把扫描间隔改为 %2 秒或更长，再保存。");
    Messages::warn(this, m_warningTitle, text.arg(interval, least));
    return false;
}

void AcquisitionDevice::pt_Save_clicked()
{
    // Checks run in this order, each stopping with its own message: model offered, serial given,
    // configuration loadable, driver described, address usable, interval not below the minimum.
    if (!modelOffered()) {
        tellModelNotOffered();
        return;
    }
    if (lineEdit_SerialNumber->text().isEmpty()) {
        Messages::warn(this, m_warningTitle, tr("请先输入序列号！"));
        return;
    }
    if (!loadChannelsForSave())
        return;
    if (!m_description) {
        Messages::warn(this, m_warningTitle, tr("设备型号没有可用的驱动：") + comboBox_Mode->currentText());
        return;
    }
    if (!checkEditorAddress(nullptr, nullptr, nullptr)) {
        Messages::warn(this, m_warningTitle, tr("连接信息错误！"));
        return;
    }
    if (!checkMinimumInterval(IntervalCheck::BeforeSave))
        return;
    const SaveResult result = saveDevice();
    if (result == SaveResult::Refused)
        return;
    // The indicator goes red after every save that is not refused, so the next save counts as
    // untested; updateInUse has already settled the device in use.
    setIndicator(false);
    if (result == SaveResult::Saved) {
        refreshDeviceTable();
        Messages::inform(this, m_hintTitle, tr("数据保存成功！"));
    } else {
        Messages::warn(this, m_warningTitle, tr("数据保存失败！"));
    }
}

void AcquisitionDevice::pt_Delete_clicked()
{
    // The device is named by the serial in the form, not by a selected table row.
    const QString serial = lineEdit_SerialNumber->text();
    if (serial.isEmpty()) {
        Messages::warn(this, m_warningTitle, tr("请先选择需要删除的文件！"));
        return;
    }
    const int answer = Messages::choose(this, Messages::Kind::Information, m_hintTitle,
                                        tr("是否删除") + serial + QLatin1Char('?'),
                                        {Messages::yesText(), Messages::noText()});
    // Only the first button, yes, deletes.
    if (answer != 0)
        return;
    if (!deleteAcquisitionDevice(serial)) {
        Messages::warn(this, m_warningTitle, tr("删除数据失败！"));
        return;
    }
    // Entries with that serial also leave the devices in use, so a run does not look for a deleted
    // device.
    removeFromInUse(serial);
    refreshDeviceTable();
}

void AcquisitionDevice::pt_Set_clicked()
{
    // A modal dialog without a parent, at the remembered size or else its full-form size.
    AcquisitionSet dialog(nullptr, m_hardwareDialogSize.isValid() ? m_hardwareDialogSize : AcquisitionSet::FullFormSize);
    dialog.open();
    dialog.exec();
}

// --- Device test -------------------------------------------------------------------

QString AcquisitionDevice::testMessage(DeviceTest::Outcome outcome) const
{
    using DeviceTest::Outcome;
    switch (outcome) {
    case Outcome::Passed: return tr("设备测试成功！");
    case Outcome::OpenFailed: return tr("设备连接失败！");
    case Outcome::SerialNumberFailed: return tr("获取序列号失败！");
    case Outcome::ClockFailed: return tr("同步设备时间失败！");
    case Outcome::NoChannelInUse: return tr("通道配置中没有可测量的通道！");
    case Outcome::ChannelsRefused: return tr("通道配置有误，未发送到设备！");
    case Outcome::ChannelsFailed: return tr("通道设置失败,请退出重试!");
    case Outcome::MeasurementFailed: return tr("获取通道数据失败,请退出重试!");
    case Outcome::ScanIntervalFailed: return tr("采集间隔异常,请退出重试!");
    }
    // Reached only for an outcome outside the listed ones.
    return QString();
}

void AcquisitionDevice::pt_Test_clicked()
{
    // A second test waits for the first; the wait box also holds the user off.
    if (workerRunning())
        return;
    if (!modelOffered()) {
        tellModelNotOffered();
        return;
    }
    if (!m_description) {
        Messages::warn(this, m_warningTitle, tr("设备型号没有可用的驱动：") + comboBox_Mode->currentText());
        return;
    }
    // Refused before the busy box opens: the page stays as it was.
    QString address, param, type;
    const bool usable = checkEditorAddress(&address, &param, &type);
    const bool known = CommType::isKnown(type);
    // Address and parameter must also stay non-empty after toCanonical; a serial link, for
    // example, needs both a port and a baud rate.
    if (!usable || !known || toCanonical(address).isEmpty() || toCanonical(param).isEmpty()) {
        Messages::warn(this, m_warningTitle, tr("连接信息错误！"));
        return;
    }
    m_testCommType = type;
    m_testAddress = toCanonical(address);
    m_testParam = toCanonical(param);
    m_testRate = toCanonical(comboBox_Rate->currentText());
    m_testInterval = lineEdit_Interval->text().toDouble();
    // The driver is built for the first test of the chosen model and kept
    // until another model is chosen.
    if (!prepareDriver())
        return;

    showWaitBox(tr("参数设置中，请稍等..."));
    pushButton_Test->setEnabled(false);
    setIndicator(false);
    // The form as tested; it becomes m_tested only when the test passes (SetDialog_slots).
    m_testing = editorSettings();

    DeviceTest::Job job;
    job.commType = m_testCommType;
    job.address = m_testAddress;
    job.param = m_testParam;
    job.rate = m_testRate;
    job.interval = m_testInterval;
    startTest(job);
}

void AcquisitionDevice::startTest(DeviceTest::Job job)
{
    // The configuration is read again at the start, so the test uses the current selection.
    loadSelectedConfig();
    buildChannelRecords(job.channels);
    runTest(job, [this](const DeviceTest::Result &result) { SetDialog_slots(result); });
}

void AcquisitionDevice::runTest(const DeviceTest::Job &job, std::function<void(const DeviceTest::Result &)> done)
{
    // Only the driver pointer and a copy of the job go to the worker; done receives the result
    // afterwards.
    Collection *driver = m_driver;
    m_work.start([driver, job] { return DeviceTest::run(*driver, job); }, std::move(done));
}

bool AcquisitionDevice::endTest(const DeviceTest::Result &result)
{
    m_waitBox.reset();
    // Test becomes usable again only when the model still has a description.
    pushButton_Test->setEnabled(m_description.has_value());
    if (result.passed())
        return true;
    QString text = testMessage(result.outcome);
    // A refused channel setup also shows the reason the test gave.
    if (result.outcome == DeviceTest::Outcome::ChannelsRefused)
        text += QLatin1Char('\n') + result.refusal;
    Messages::inform(this, m_hintTitle, text);
    return false;
}

bool AcquisitionDevice::passMeasurement(const QStringList &values)
{
    // 8 configured channels with 7 readings fail here: the indicator goes red and the confirmation
    // dialog is not shown.
    if (values.size() != m_currentConfig.channelCount) {
        // The instrument does not measure the configured channels: not usable as tested.
        setIndicator(false);
        Messages::inform(this, m_hintTitle, tr("通道数不匹配！"));
        return false;
    }
    // A channel whose reading is not a number (an overload text, an open
    // sensor, line noise) was not measured: the device does not pass as tested.
    QStringList unmeasured;
    for (int i = 0; i < values.size(); ++i)
        if (!DecimalText::parse(values.at(i))) {
            // Named by label, or by channel number when the label is empty; value() gives empty
            // text past the end of a list.
            const QString label = m_currentConfig.label.value(i);
            unmeasured << (label.isEmpty() ? m_currentConfig.channelNo.value(i) : label);
        }
    // Green only when every reading parsed; connectionChanged then turns it red if the form has
    // changed since the test started.
    setIndicator(unmeasured.isEmpty());
    connectionChanged();
    {
        ParametersTemp confirm(this);
        // Data accuracy 0 is used when no settings are set.
        confirm.setChannelData(m_settings ? m_settings->dataAccuracy : 0, m_currentConfig, values);
        confirm.open();
        confirm.exec();
    }
    if (!unmeasured.isEmpty()) {
        Messages::inform(this, m_hintTitle, tr("以下通道没有有效的测量值：%1").arg(unmeasured.join(QStringLiteral(", "))));
        return false;
    }
    return true;
}

void AcquisitionDevice::SetDialog_slots(const DeviceTest::Result &result)
{
    if (!endTest(result))
        return;
    // The tested settings become the reference, with the serial the device reported instead of the
    // one typed.
    m_tested = m_testing;
    m_tested.serial = result.serialNumber;
    // The serial is written with m_loading set, so its textChanged does not compare before the
    // indicator is updated.
    m_loading = true;
    lineEdit_SerialNumber->setText(result.serialNumber);
    lineEdit_SerialNumber->setCursorPosition(0);
    m_loading = false;
    if (result.values.isEmpty()) {
        // Nothing was measured, so nothing is saved: a device is stored with
        // the channel configuration it was tested with.
        setIndicator(true);
        connectionChanged();
        const QString why = hasSelectedConfig() ? tr("设备未保存：所选配置文件没有通道。")
                                                : tr("设备未保存：保存设备需要配置文件，请先选择配置文件，再测试。");
        Messages::inform(this, m_hintTitle, testMessage(result.outcome) + QLatin1Char('\n') + why);
        return;
    }
    // A channel-count mismatch or an unparsed reading stops the automatic save.
    if (!passMeasurement(result.values))
        return;

    // Automatic save of the tested device.
    if (lineEdit_SerialNumber->text().isEmpty()) {
        Messages::warn(this, m_warningTitle, tr("请先输入序列号！"));
        return;
    }
    // Without a configuration the device stays tested but unsaved.
    if (!hasSelectedConfig())
        return;
    // Read again, since the selection may have changed while the dialogs were open.
    loadSelectedConfig();
    QList<ChannelRecord> records;
    if (!buildChannelRecords(records) || !m_description)
        return;
    if (!checkMinimumInterval(IntervalCheck::AfterTest))
        return;
    // A refused save has already warned in saveDevice.
    const SaveResult saved = saveDevice();
    if (saved == SaveResult::Saved)
        refreshDeviceTable();
    else if (saved == SaveResult::Failed)
        Messages::warn(this, m_warningTitle, tr("数据保存失败！"));
}
