/*
 * Runs the channel calibration page: it builds its form in code, restores and saves the page's
 * selections and stored points through CalibrationState, and checks a start step by step before
 * handing the work to CalibrationRun. A start goes through buildDevices (instruments for the
 * chosen source, standard and slots), checkSetPoints, checkChannels (channel dialog, type and
 * point-count rules) and planBatches (batch dialog), and each step refuses with a message; runJob
 * then copies the outcome into the Plan a worker runs on. Workers report back only through the
 * signals of the shared object m_run, which store finished points into m_state and save it at
 * once. Instruments are made through m_work, and they are neither closed nor deleted while a
 * worker runs.
 */
#include "channelcalibration.h"

#include "caldevices.h"
#include "calibrationsave.h"
#include "channelbatch.h"
#include "channelscan.h"
#include "channelset.h"
#include "coefficientwriteback.h"
#include "criteria.h"
#include "field.h"

#include "instruments/collection.h"
#include "instruments/factory.h"
#include "store/calibrationstore.h"
#include "store/decimaltext.h"
#include "store/devicestore.h"
#include "store/settingsrecord.h"
#include "store/utilities.h"
#include "store/vocabulary.h"
#include "widgets/form.h"
#include "widgets/messages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegExp>
#include <QRegExpValidator>
#include <QSpacerItem>
#include <QVBoxLayout>

using CalibrationState::PointCount;
using CalibrationState::SlotCount;

namespace {

// Only this standard has a usable settings button: its name alone enables pushButton_Criteria in
// Criteria_Changed and setRunning.
const QString BluetoothThermometer = QStringLiteral("NORVALE Y56A");

QString now()
{
    // Start times are kept in the saved state as this text.
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

// The integer a digits-only edit holds; an empty edit reads as 0.
int integerOf(const QLineEdit *edit)
{
    return edit->text().toInt();
}

} // namespace

ChannelCalibration::ChannelCalibration(QWidget *parent)
    : QWidget(parent)
    , devices(SlotCount, nullptr)
    , m_run(CalibrationWorker::Shared::create())
{
    // setupUi must run first, because the run object below is given the Open, Close and point
    // buttons it creates.
    setupUi();
    hintTitle = tr("提示");
    CalibrationRun::Page &runPage = *this;
    // The page reaches CalibrationRun through its CalibrationRun::Page base, and the run holds
    // m_run together with the page.
    m_calibrationRun = std::make_unique<CalibrationRun>(runPage, this, m_run, pushButton_Open, pushButton_Close, pointButtons);

    // The tables are created only when they are absent, so an existing store keeps its rows.
    if (!hasChannelCalibrationTable())
        createChannelCalibrationTable();
    if (!hasChannelCalibrationDataTable())
        createChannelCalibrationDataTable();

    connect(this, &ChannelCalibration::Save_signals, this, &ChannelCalibration::Save_slots);
    connect(this, &ChannelCalibration::WriteConfig_signals, this, &ChannelCalibration::WriteConfig_slots);
    connect(this, &ChannelCalibration::PlainTextEdit_signals, this, &ChannelCalibration::PlainTextEdit_slots);
    connect(this, &ChannelCalibration::MessageBox_signals, this, &ChannelCalibration::MessageBox_slots);
    // What the run's workers report arrives queued through the shared object.
    connect(m_run.get(), &CalibrationWorker::Shared::logLine, this, &ChannelCalibration::PlainTextEdit_signals);
    // The batch confirmation is shown on the GUI thread, and its ticket is reported back from
    // Confirm_slots.
    connect(m_run.get(), &CalibrationWorker::Shared::confirmationAsked, this, &ChannelCalibration::Confirm_slots);
    connect(m_run.get(), &CalibrationWorker::Shared::pointMeasured, this, &ChannelCalibration::PointMeasured_slots);
    connect(m_run.get(), &CalibrationWorker::Shared::pointButtonText, this, &ChannelCalibration::PointButton_slots);

    connect(pushButton_Open, &QPushButton::clicked, this, &ChannelCalibration::Open_Clicked);
    connect(pushButton_Close, &QPushButton::clicked, this, &ChannelCalibration::Close_Clicked);
    // Each point button passes its own 0-based index, captured by value.
    for (int k = 0; k < PointCount; ++k)
        connect(pointButtons.at(k), &QPushButton::clicked, this, [this, k] { Temp_Clicked(k); });
    // The item text, not the index, is handed on, so the handlers compare display names.
    connect(comboBox_Field, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this](int index) { Field_Changed(comboBox_Field->itemText(index)); });
    connect(comboBox_Criteria, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this](int index) { Criteria_Changed(comboBox_Criteria->itemText(index)); });
    connect(collectionChecks.at(1), &QCheckBox::stateChanged, this, &ChannelCalibration::Collection2_Changed);
    connect(collectionChecks.at(2), &QCheckBox::stateChanged, this, &ChannelCalibration::Collection3_Changed);
    connect(pushButton_Field, &QPushButton::clicked, this, &ChannelCalibration::FieldScan_Clicked);
    connect(pushButton_Criteria, &QPushButton::clicked, this, &ChannelCalibration::CriteriaScan_Clicked);

    // Filling the empty source box moves its current index from -1 to 0, which runs Field_Changed
    // and already fills the standard box; the fallback fills it only when that did not happen.
    comboBox_Field->addItems(toDisplayList(temperatureSources()));
    if (comboBox_Criteria->count() == 0)
        comboBox_Criteria->addItems(toDisplayList(referenceStandards()));
    // Digits only, no leading zero; a single digit stays as typed.
    const QRegExp wholeNumber(QStringLiteral("^[1-9][0-9]+$"));
    lineEdit_Delay->setValidator(new QRegExpValidator(wholeNumber, lineEdit_Delay));
    lineEdit_Max->setValidator(new QRegExpValidator(wholeNumber, lineEdit_Max));
    const QRegExp decimal(QStringLiteral("[-0-9.]+$"));
    for (QLineEdit *edit : qAsConst(pointEdits))
        edit->setValidator(new QRegExpValidator(decimal, edit));

    // Loading comes last, once every box holds its items, so the saved texts can be selected.
    loadCalibrationState();
}

ChannelCalibration::~ChannelCalibration()
{
    // The selections are saved whether or not a worker still runs.
    if (!saveCalibrationState())
        qWarning() << "校准状态保存失败";
    // A worker still running keeps its instruments until it ends (DeviceWork).
    if (!m_work.isRunning()) {
        closeDevices();
        deleteDevices();
    }
}

// --- Form --------------------------------------------------------------------------

void ChannelCalibration::setupUi()
{
    setObjectName(QStringLiteral("ChannelCalibrationClass"));
    resize(1115, 768);
    setStyleSheet(QStringLiteral("font: 14pt \"宋体\";"));

    gridLayout = Form::make<QGridLayout>(this, "gridLayout");
    gridLayout_Main = new QGridLayout();
    gridLayout_Main->setObjectName(QStringLiteral("gridLayout_Main"));
    gridLayout->addLayout(gridLayout_Main, 0, 0);

    groupBox_Parameter = buildParameterGroup();
    groupBox_Calibration = buildDeviceGroup();
    groupBox_Data = buildDataGroup();
    gridLayout_Main->addWidget(groupBox_Parameter, 0, 0);
    gridLayout_Main->addWidget(groupBox_Calibration, 0, 1);
    gridLayout_Main->addWidget(groupBox_Data, 0, 2);
    gridLayout_Main->addItem(new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Fixed), 1, 0);
    // The three groups share the page's width equally.
    for (int c = 0; c < 3; ++c)
        gridLayout_Main->setColumnStretch(c, 1);

    retranslateUi();
}

QGroupBox *ChannelCalibration::buildParameterGroup()
{
    auto *group = Form::make<QGroupBox>(this, "groupBox_Parameter");
    auto *grid = Form::make<QGridLayout>(group, "gridLayout_Parameter");
    grid->setVerticalSpacing(12);
    // Three columns of three set points, "温度点：" above each column.
    for (int c = 0; c < 3; ++c) {
        auto *spot = Form::make<QLabel>(group, QByteArray("label_TempSpot" + QByteArray::number(c + 1)).constData());
        spotLabels << spot;
        grid->addWidget(spot, 0, c);
    }
    for (int n = 0; n < PointCount; ++n) {
        const QByteArray number = QByteArray::number(n + 1);
        auto *row = new QHBoxLayout();
        row->setObjectName(QLatin1String("horizontalLayout_Temp" + number));
        row->setSpacing(2);
        auto *label = Form::make<QLabel>(group, QByteArray("label_Temp" + number).constData());
        auto *edit = Form::make<QLineEdit>(group, QByteArray("lineEdit_Temp" + number).constData());
        edit->setMinimumWidth(40);
        auto *check = Form::make<QCheckBox>(group, QByteArray("checkBox_Temp" + number).constData());
        row->addWidget(label);
        row->addWidget(edit, 1);
        row->addWidget(check);
        pointLabels << label;
        pointEdits << edit;
        liquidChecks << check;
        // Points fill the columns from top to bottom: point n sits in row 1 + n % 3 and column n /
        // 3, so point 5 (n = 4) lands in row 2, column 1.
        grid->addLayout(row, 1 + n % 3, n / 3);
    }
    liquidChecks.last()->setEnabled(false);

    auto *delay = new QHBoxLayout();
    delay->setObjectName(QStringLiteral("horizontalLayout_Delay"));
    label_Delay = Form::make<QLabel>(group, "label_Delay");
    lineEdit_Delay = Form::make<QLineEdit>(group, "lineEdit_Delay");
    label_DelayUnit = Form::make<QLabel>(group, "label_DelayUnit");
    delay->addWidget(label_Delay);
    delay->addWidget(lineEdit_Delay, 1);
    delay->addWidget(label_DelayUnit);
    // The delay and maximum rows span all three columns under the points, and row 6 takes the
    // spare height.
    grid->addLayout(delay, 4, 0, 1, 3);

    auto *max = new QHBoxLayout();
    max->setObjectName(QStringLiteral("horizontalLayout_Max"));
    label_Max = Form::make<QLabel>(group, "label_Max");
    lineEdit_Max = Form::make<QLineEdit>(group, "lineEdit_Max");
    max->addWidget(label_Max);
    max->addWidget(lineEdit_Max, 1);
    grid->addLayout(max, 5, 0, 1, 3);
    grid->setRowStretch(6, 1);
    return group;
}

namespace {

// The choice of the standard or of the source: its label over the first two
// columns of `row`, its box in the third, its communication button below.
void addLinkChoice(QWidget *group, QGridLayout *grid, int row, const char *name, QLabel *&label, QComboBox *&combo,
                   QPushButton *&button)
{
    // Object names are built from name: "Criteria" gives label_Criteria, comboBox_Criteria and
    // pushButton_Criteria.
    label = Form::make<QLabel>(group, QByteArray(QByteArray("label_") + name).constData());
    combo = Form::make<QComboBox>(group, QByteArray(QByteArray("comboBox_") + name).constData());
    button = Form::make<QPushButton>(group, QByteArray(QByteArray("pushButton_") + name).constData());
    grid->addWidget(label, row, 0, 1, 2);
    grid->addWidget(combo, row, 2);
    grid->addWidget(button, row + 1, 2);
}

} // namespace

QGroupBox *ChannelCalibration::buildDeviceGroup()
{
    auto *group = Form::make<QGroupBox>(this, "groupBox_Calibration");
    auto *grid = Form::make<QGridLayout>(group, "gridLayout_Calibration");
    grid->setVerticalSpacing(16);

    // The standard takes rows 0 and 1, the slots rows 2 to 4, and the source rows 5 and 6.
    addLinkChoice(group, grid, 0, "Criteria", label_Criteria, comboBox_Criteria, pushButton_Criteria);

    for (int i = 0; i < SlotCount; ++i) {
        const QByteArray number = QByteArray::number(i + 1);
        auto *check = Form::make<QCheckBox>(group, QByteArray("checkBox_Collection" + number).constData());
        auto *label = Form::make<QLabel>(group, QByteArray("label_Collection" + number).constData());
        auto *combo = Form::make<QComboBox>(group, QByteArray("comboBox_Collection" + number).constData());
        combo->setMinimumWidth(150);
        collectionChecks << check;
        collectionLabels << label;
        collectionCombos << combo;
        grid->addWidget(check, 2 + i, 0);
        grid->addWidget(label, 2 + i, 1);
        grid->addWidget(combo, 2 + i, 2);
    }
    // Slot 1 always takes part, because its box is checked and cannot be cleared; slots 2 and 3
    // follow their boxes through Collection2_Changed and Collection3_Changed.
    collectionChecks.first()->setChecked(true);
    collectionChecks.first()->setEnabled(false);

    addLinkChoice(group, grid, 5, "Field", label_Field, comboBox_Field, pushButton_Field);
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(7, 1);
    return group;
}

QGroupBox *ChannelCalibration::buildDataGroup()
{
    auto *group = Form::make<QGroupBox>(this, "groupBox_Data");
    auto *row = Form::make<QHBoxLayout>(group, "horizontalLayout_Data");
    verticalLayout_DataSet = new QVBoxLayout();
    verticalLayout_DataSet->setObjectName(QStringLiteral("verticalLayout_DataSet"));
    pushButton_Open = Form::make<QPushButton>(group, "pushButton_Open");
    verticalLayout_DataSet->addWidget(pushButton_Open);
    for (int n = 0; n < PointCount; ++n) {
        auto *button = Form::make<QPushButton>(
            group, QByteArray("pushButton_Temp" + QByteArray::number(n + 1)).constData());
        button->setEnabled(false);
        pointButtons << button;
        verticalLayout_DataSet->addWidget(button);
    }
    pushButton_Close = Form::make<QPushButton>(group, "pushButton_Close");
    verticalLayout_DataSet->addWidget(pushButton_Close);
    verticalLayout_DataSet->addStretch(1);
    plainTextEdit_Data = Form::make<QPlainTextEdit>(group, "plainTextEdit_Data");
    plainTextEdit_Data->setReadOnly(true);
    // Narrow enough for the page to fit its window in English too; it takes
    // the room there is.
    plainTextEdit_Data->setMinimumWidth(160);
    row->addLayout(verticalLayout_DataSet);
    row->addWidget(plainTextEdit_Data, 1);
    return group;
}

void ChannelCalibration::retranslateUi()
{
    setWindowTitle(QStringLiteral("ChannelCalibration"));
    groupBox_Parameter->setTitle(QCoreApplication::translate("ChannelCalibrationClass", "校准参数"));
    groupBox_Calibration->setTitle(QCoreApplication::translate("ChannelCalibrationClass", "校准设备"));
    groupBox_Data->setTitle(QCoreApplication::translate("ChannelCalibrationClass", "校准数据"));
    for (QLabel *spot : qAsConst(spotLabels))
        spot->setText(QCoreApplication::translate("ChannelCalibrationClass", "温度点："));
    for (int n = 0; n < PointCount; ++n) {
        // %1 is the 1-based point number, so n = 2 shows "3：".
        pointLabels.at(n)->setText(QCoreApplication::translate("ChannelCalibrationClass", "%1：").arg(n + 1));
        liquidChecks.at(n)->setText(QCoreApplication::translate("ChannelCalibrationClass", "换液"));
        pointButtons.at(n)->setText(QCoreApplication::translate("ChannelCalibrationClass", "温度点") + QString::number(n + 1));
    }
    label_Delay->setText(QCoreApplication::translate("ChannelCalibrationClass", "稳定延迟："));
    label_DelayUnit->setText(QStringLiteral("min"));
    label_Max->setText(QCoreApplication::translate("ChannelCalibrationClass", "单批最大通道数："));
    label_Criteria->setText(QCoreApplication::translate("ChannelCalibrationClass", "标准型号："));
    pushButton_Criteria->setText(QCoreApplication::translate("ChannelCalibrationClass", "通信设置"));
    for (int i = 0; i < SlotCount; ++i)
        collectionLabels.at(i)->setText(QCoreApplication::translate("ChannelCalibrationClass", "采集设备%1：").arg(i + 1));
    label_Field->setText(QCoreApplication::translate("ChannelCalibrationClass", "温场型号："));
    pushButton_Field->setText(QCoreApplication::translate("ChannelCalibrationClass", "通信设置"));
    pushButton_Open->setText(QCoreApplication::translate("ChannelCalibrationClass", "开始"));
    pushButton_Close->setText(QCoreApplication::translate("ChannelCalibrationClass", "结束"));
}

// --- Saved state ---------------------------------------------------------------

bool ChannelCalibration::loadCalibrationState()
{
    CalibrationState::Saved saved;
    // m_state takes whatever load left in saved, even when load reports a failure; the result is
    // only returned.
    const bool ok = CalibrationState::load(saved);
    m_state = saved;

    // Setting the source runs Field_Changed, which refills the standard box, so the standard can
    // be selected only after this.
    comboBox_Field->setCurrentText(toDisplay(m_state.fieldSettings.at(0)));
    // The slot boxes are enabled here directly, because setChecked emits no stateChanged when the
    // state does not change.
    collectionChecks.at(1)->setChecked(m_state.collectionState2);
    collectionCombos.at(1)->setEnabled(m_state.collectionState2);
    collectionChecks.at(2)->setChecked(m_state.collectionState3);
    collectionCombos.at(2)->setEnabled(m_state.collectionState3);
    comboBox_Criteria->setCurrentText(toDisplay(m_state.criteriaSettings.at(0)));
    lineEdit_Delay->setText(m_state.fieldDelay);
    lineEdit_Max->setText(m_state.channelMax);
    for (int n = 0; n < PointCount; ++n) {
        pointEdits.at(n)->setText(m_state.pointTexts.at(n));
        liquidChecks.at(n)->setChecked(m_state.liquidChange.at(n));
    }
    return ok;
}

bool ChannelCalibration::saveCalibrationState()
{
    // Slot devices are saved by their display text, and setSettings finds them again by that text.
    for (int i = 0; i < SlotCount; ++i)
        m_state.collectionNames[i] = collectionCombos.at(i)->currentText();
    m_state.collectionState2 = collectionChecks.at(1)->isChecked();
    m_state.collectionState3 = collectionChecks.at(2)->isChecked();
    m_state.fieldDelay = lineEdit_Delay->text();
    m_state.channelMax = lineEdit_Max->text();
    for (int n = 0; n < PointCount; ++n) {
        m_state.pointTexts[n] = pointEdits.at(n)->text();
        m_state.liquidChange[n] = liquidChecks.at(n)->isChecked();
    }
    return CalibrationState::save(m_state);
}

void ChannelCalibration::setSettings(SettingsRecord *record)
{
    settings = record;
    // A null record leaves no devices, and with no devices Open stays disabled.
    deviceList = record ? record->connectedDevices : QList<DeviceRecord>();
    if (deviceList.isEmpty())
        pushButton_Open->setEnabled(false);

    QStringList texts;
    for (const DeviceRecord &device : qAsConst(deviceList))
        texts << CalibrationState::deviceText(device);
    for (int i = 0; i < SlotCount; ++i) {
        QComboBox *combo = collectionCombos.at(i);
        // Every slot box gets the same list; a saved text that is not found leaves the box where
        // addItems left it.
        combo->addItems(texts);
        const int index = combo->findText(m_state.collectionNames.at(i));
        if (index >= 0)
            combo->setCurrentIndex(index);
    }

    // The saved points are pruned first, and only points that remain make the Open button offer a
    // resume.
    CalibrationState::dropImpossiblePoints(m_state);
    if (!m_state.calibrationCriteria.isEmpty())
        m_calibrationRun->showStart(CalibrationRun::StartState::Resume);
    // The labels follow the saved channel numbers, so the reprinted log matches the stored points.
    channelLabels = CalibrationState::channelLabels(m_state.channelNumbers);
    for (const QString &line :
         CalibrationState::reprintLines(m_state.calibrationCriteria, m_state.calibrationData, channelLabels))
        plainTextEdit_Data->appendPlainText(line);
}

bool ChannelCalibration::isIdle() const
{
    // Pause is the start state while a run is going (Open then stops it), so the page is idle only
    // when neither a run is shown nor a worker runs.
    return m_calibrationRun->startState() != CalibrationRun::StartState::Pause && !m_work.isRunning();
}

// --- Instruments ------------------------------------------------------------------

void ChannelCalibration::inform(const QString &text)
{
    Messages::inform(this, hintTitle, text);
}

bool ChannelCalibration::buildDevices()
{
    // The instruments of a worker still running are not replaced.
    if (m_work.isRunning())
        return false;
    // Any earlier instruments are closed and deleted before new ones are made, and
    // calibrationDevices is rebuilt for all slots.
    closeDevices();
    deleteDevices();
    calibrationDevices.clear();
    // The display texts are stored as canonical words, which creation and the later checks use.
    m_state.fieldSettings[0] = toCanonical(comboBox_Field->currentText());
    m_state.criteriaSettings[0] = toCanonical(comboBox_Criteria->currentText());

    QList<int> indexes;
    QList<bool> used;
    for (int i = 0; i < SlotCount; ++i) {
        indexes << collectionCombos.at(i)->currentIndex();
        used << collectionChecks.at(i)->isChecked();
    }
    // Two slots that both take part may not name the same device: slots 1 and 3 both at index 2
    // refuse the start.
    for (int i = 0; i < SlotCount; ++i)
        for (int j = i + 1; j < SlotCount; ++j)
            if (used.at(i) && used.at(j) && indexes.at(i) >= 0 && indexes.at(i) == indexes.at(j)) {
                inform(tr("采集设备不能相同!"));
                return false;
            }

    // The standard is created with the source at hand; m_work adopts both, and deleteDevices
    // disposes of them through it.
    source = m_work.adopt(createField(m_state.fieldSettings.at(0)));
    standard = m_work.adopt(createCriteria(m_state.criteriaSettings.at(0), source));

    QString names;
    QStringList slotTexts;
    for (int i = 0; i < SlotCount; ++i) {
        const int index = indexes.at(i);
        // Every slot needs a valid device choice, whether it takes part or not, since
        // calibrationDevices keeps one record per slot in slot order.
        if (index < 0 || index >= deviceList.size()) {
            inform(tr("未选择采集设备!"));
            return false;
        }
        const DeviceRecord &device = deviceList.at(index);
        calibrationDevices << device;
        if (!used.at(i)) {
            // A slot that takes no part keeps an empty text and a null device.
            slotTexts << QString();
            continue;
        }
        devices[i] = m_work.adopt(createCollection(device.model));
        if (!devices[i]) {
            inform(tr("设备型号没有可用的驱动：%1").arg(device.model));
            return false;
        }
        // names lists the channel configurations of the slots that take part, each followed by a
        // comma, such as "A,B,".
        names += device.channelConfig + QLatin1Char(',');
        slotTexts << CalibrationState::deviceText(device);
    }

    // A source without a standard would leave the operator typing the standard in an automatic
    // run, and that is refused.
    if (source && !standard) {
        inform(tr("自动模式下标准探头不允许手动!"));
        return false;
    }

    // startDecision compares the saved run with the slots' texts: Anew resets the saved points,
    // Resume keeps them, and Ask leaves the choice to the operator.
    switch (CalibrationState::startDecision(m_state, slotTexts)) {
    case CalibrationState::Start::Anew:
        startAnew(names, slotTexts);
        return true;
    case CalibrationState::Start::Resume:
        return true;
    case CalibrationState::Start::Ask:
        break;
    }
    if (!Messages::askYesNo(this, hintTitle, tr("通道配置信息改变，是否开始新的校准?")))
        return false;
    startAnew(names, slotTexts);
    return true;
}

void ChannelCalibration::startAnew(const QString &names, const QStringList &slotTexts)
{
    // A new run stamps a new start time and clears the stored standards, every point's batch data
    // and the log.
    m_state.startTime = now();
    m_state.channelName = names;
    m_state.slotDevices = slotTexts;
    m_state.calibrationCriteria.clear();
    for (QStringList &point : m_state.calibrationData)
        point.clear();
    plainTextEdit_Data->clear();
}

void ChannelCalibration::closeDevices()
{
    // Each closing line goes through the page's own signal, which is connected to the log box.
    CalibrationWorker::closeInstruments(instruments(), [this](const QString &line) { emit PlainTextEdit_signals(line); });
}

void ChannelCalibration::deleteDevices()
{
    // While a worker runs nothing is disposed, and the instruments stay in place for it.
    if (m_work.isRunning())
        return;
    // The standard may follow the source: it goes first.
    m_work.dispose(standard);
    standard = nullptr;
    m_work.dispose(source);
    source = nullptr;
    for (Collection *&device : devices) {
        m_work.dispose(device);
        device = nullptr;
    }
}

void ChannelCalibration::setRunning(bool on)
{
    // This shared flag is what the workers watch, and clearing it is the operator's stop.
    m_run->running.store(on);
    m_calibrationRun->showRunning(on);
    const bool enabled = !on;
    // With the manual source, the set-point edits, liquid boxes and source button stay disabled as
    // Field_Changed left them.
    if (toCanonical(comboBox_Field->currentText()) != Word::manual()) {
        pushButton_Field->setEnabled(enabled);
        for (int n = 0; n < PointCount; ++n) {
            pointEdits.at(n)->setEnabled(enabled);
            liquidChecks.at(n)->setEnabled(enabled);
        }
    }
    comboBox_Field->setEnabled(enabled);
    // The standard's settings button comes back only when the page is idle and the Bluetooth
    // thermometer is chosen.
    pushButton_Criteria->setEnabled(enabled && comboBox_Criteria->currentText() == BluetoothThermometer);
    comboBox_Criteria->setEnabled(enabled);
    lineEdit_Delay->setEnabled(enabled);
    lineEdit_Max->setEnabled(enabled);
}

// --- Selections ----------------------------------------------------------------------

void ChannelCalibration::Field_Changed(QString text)
{
    const QString word = toCanonical(text);
    // The manual source disables the source's settings button and every set-point edit and liquid
    // box.
    const bool enabled = word != Word::manual();
    pushButton_Field->setEnabled(enabled);
    for (int n = 0; n < PointCount; ++n) {
        pointEdits.at(n)->setEnabled(enabled);
        liquidChecks.at(n)->setEnabled(enabled);
    }
    QStringList standards = referenceStandards();
    // For these two sources, their own word is offered as the first standard.
    if (word == Word::bathR() || word == Word::dryWellR())
        standards.prepend(word);
    // Refilling the box selects its first item, which runs Criteria_Changed and sets the settings
    // button.
    comboBox_Criteria->clear();
    comboBox_Criteria->addItems(toDisplayList(standards));
}

void ChannelCalibration::Criteria_Changed(QString text)
{
    pushButton_Criteria->setEnabled(text == BluetoothThermometer);
}

void ChannelCalibration::Collection2_Changed(int state)
{
    // A slot's device can be chosen only while its box is checked.
    collectionCombos.at(1)->setEnabled(state == Qt::Checked);
}

void ChannelCalibration::Collection3_Changed(int state)
{
    collectionCombos.at(2)->setEnabled(state == Qt::Checked);
}

void ChannelCalibration::FieldScan_Clicked()
{
    runLinkSetup(m_state.fieldSettings, comboBox_Field);
}

void ChannelCalibration::CriteriaScan_Clicked()
{
    runLinkSetup(m_state.criteriaSettings, comboBox_Criteria);
}

void ChannelCalibration::runLinkSetup(QStringList &link, QComboBox *combo)
{
    // Nothing happens while a run is shown or a worker runs.
    if (!isIdle())
        return;
    // The dialog tests with an instrument object of its own: the page's go first.
    closeDevices();
    deleteDevices();
    // The dialog edits link in place through its pointer, and its first entry is the model word of
    // the current choice.
    link[0] = toCanonical(combo->currentText());
    ChannelScan dialog;
    dialog.setLink(&link);
    dialog.show();
    dialog.exec();
    // What was chosen survives a crash of the program.
    if (!saveCalibrationState())
        PlainTextEdit_slots(tr("校准状态保存失败！"));
}

// --- Checks of a start ----------------------------------------------------------------

bool ChannelCalibration::checkSetPoints()
{
    // An empty delay reads as 0 minutes.
    delayMinutes = integerOf(lineEdit_Delay);
    setPoints.clear();
    liquidChange.clear();
    for (int n = 0; n < PointCount; ++n) {
        const QString text = pointEdits.at(n)->text();
        // Set points end at the first empty edit: with points 1 to 3 filled, 4 empty and 5 filled,
        // the run has three points.
        if (text.isEmpty())
            break;
        double value = 0;
        // One value that cannot be read refuses the whole start.
        if (!DecimalText::parse(text, &value)) {
            inform(tr("温度点%1的设定值“%2”不是有效的数字！").arg(n + 1).arg(text));
            return false;
        }
        setPoints << value;
        liquidChange << liquidChecks.at(n)->isChecked();
    }
    qDebug() << "校准温度：" << setPoints;

    // An automatic run skips the stored points; when they already cover the set points (5 stored
    // of 5 set, say), nothing would be left to run, so the operator is asked to start anew.
    if (source && !m_state.calibrationCriteria.isEmpty() && m_state.calibrationCriteria.size() >= setPoints.size()) {
        if (!Messages::askYesNo(this, hintTitle, tr("设置的温度点少于保存的数据，是否开始新的校准?")))
            return false;
        m_state.calibrationCriteria.clear();
        for (QStringList &point : m_state.calibrationData)
            point.clear();
        plainTextEdit_Data->clear();
        m_state.startTime = now();
    }
    return true;
}

bool ChannelCalibration::checkChannels()
{
    channelRecords.clear();
    QList<QList<ChannelRecord>> all;
    // Every slot's device, whether it takes part or not, needs a readable channel configuration,
    // and only the first configuration found is used.
    for (const DeviceRecord &device : qAsConst(calibrationDevices)) {
        QList<ChannelConfigRecord> found;
        if (!selectChannelConfigs(found, device.channelConfig) || found.isEmpty()) {
            inform(tr("无法读取通道配置“%1”，请检查该配置！").arg(device.channelConfig));
            return false;
        }
        QList<ChannelRecord> records;
        buildChannelRecords(found.first(), records);
        all << records;
    }
    QList<bool> takingPart;
    for (int i = 0; i < SlotCount; ++i)
        takingPart << (devices.at(i) != nullptr);

    // Only a run without stored points asks for the type and channels; a run with stored points
    // keeps the saved type and channel numbers.
    if (m_state.calibrationCriteria.isEmpty()) {
        ChannelSet dialog;
        dialog.setChannels(takingPart, calibrationDevices, all);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        m_state.channelMode = dialog.sensorType();
        m_state.channelNumbers = dialog.selectedChannels();
    }

    const QString mode = m_state.channelMode;
    if (mode != Word::thermocouple() && mode != Word::thermistor() && mode != Word::platinum()) {
        inform(tr("当前类型暂不支持校准!"));
        return false;
    }

    // Each device keeps only the records whose channel number was chosen, in the configuration's
    // order.
    for (int i = 0; i < all.size(); ++i) {
        const QStringList chosen = m_state.channelNumbers.value(i);
        QList<ChannelRecord> records;
        for (const ChannelRecord &record : all.at(i))
            if (chosen.contains(record.channelNo))
                records << record;
        channelRecords << records;
    }
    // There must be one selection list per device, and each slot that takes part needs one record
    // per chosen number, so a number missing from the configuration fails here.
    bool consistent = m_state.channelNumbers.size() == channelRecords.size();
    for (int i = 0; consistent && i < SlotCount; ++i)
        if (takingPart.at(i) && channelRecords.value(i).size() != m_state.channelNumbers.value(i).size())
            consistent = false;
    if (!consistent) {
        inform(tr("通道信息异常，设置失败!"));
        return false;
    }
    // A non-empty text names the conflict and refuses the start.
    const QString conflict = CalibrationFit::sharedEntryConflict(calibrationDevices, m_state.channelNumbers, takingPart);
    if (!conflict.isEmpty()) {
        inform(conflict);
        return false;
    }
    // Every device must be able to read its chosen channels raw.
    for (int i = 0; i < SlotCount; ++i) {
        QString problem;
        if (devices.at(i) && !devices.at(i)->validateRawChannels(CalibrationWorker::rawChannels(channelRecords.value(i)), problem)) {
            inform(problem);
            return false;
        }
    }
    // The labels are rebuilt from the chosen numbers, and the log and the plan use them.
    channelLabels = CalibrationState::channelLabels(m_state.channelNumbers);

    // The point counts by type: a thermocouple needs exactly 2 points, a thermistor at least 4,
    // and a platinum thermometer exactly 5.
    const int count = setPoints.size();
    QString rule;
    bool fits = true;
    if (mode == Word::thermocouple()) {
        rule = tr("热电偶校准只需要2个温度点，温度点不匹配会造成校准失败!");
        fits = count == 2;
    } else if (mode == Word::thermistor()) {
        rule = tr("热敏电阻校准需要4-9个温度点，温度点不匹配会造成校准失败!");
        fits = count >= 4;
    } else {
        rule = tr("铂电阻校准需要5个温度点(2个负温 1个零度 2个正温)，温度点不匹配会造成校准失败!");
        fits = count == 5;
    }
    if (!source) {
        // A manual run takes its points one by one: the rule is a reminder.
        inform(rule);
        return true;
    }
    if (!fits) {
        inform(rule);
        return false;
    }
    return true;
}

bool ChannelCalibration::planBatches()
{
    // An empty edit reads as 0 and is refused along with the other non-positive values.
    channelsPerBatch = integerOf(lineEdit_Max);
    if (channelsPerBatch <= 0) {
        inform(tr("最大分批数不能小于0!"));
        return false;
    }
    QStringList names;
    for (const DeviceRecord &device : qAsConst(calibrationDevices))
        names << device.channelConfig;
    ChannelBatch dialog;
    // The dialog lists every slot's selection under its configuration name, and its count becomes
    // the plan's batchCount: 10 channels at 4 per batch give 3 batches.
    dialog.setBatches(channelsPerBatch, names, m_state.channelNumbers);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    batchCount = dialog.batchCount();
    return true;
}

// --- Start and stop -------------------------------------------------------------------

void ChannelCalibration::Open_Clicked()
{
    using StartState = CalibrationRun::StartState;
    // A manual point's worker ends first (the buttons are disabled meanwhile).
    if (m_calibrationRun->pointInWork() >= 0)
        return;
    // Pause means a run is going, so this click is the operator's stop.
    if (m_calibrationRun->startState() == StartState::Pause) {
        // The workers see the cleared flag within one step of their waits. A
        // pending batch confirmation still waits for its box.
        m_run->running.store(false);
        // Without a source, the page shows an idle start and ends the manual run here; an
        // automatic worker ends by itself once it sees the flag.
        if (!source) {
            m_calibrationRun->showIdleStart();
            m_calibrationRun->stopManualRun();
        }
        // While that worker is still running, updateRunButtons keeps Open and Close disabled.
        updateRunButtons();
        return;
    }
    // The page is not paused, yet the flag is set or a worker runs; the page and the run disagree,
    // so nothing starts.
    if (m_run->running.load() || m_work.isRunning()) {
        m_calibrationRun->showStart(StartState::Start);
        inform(tr("软件异常，请退出软件重试!"));
        return;
    }
    // A fresh start, as opposed to a resume, gets a new start time and an empty log.
    if (m_calibrationRun->startState() == StartState::Start) {
        m_state.startTime = now();
        plainTextEdit_Data->clear();
    }
    // The order matters: the set-point and channel checks read the source, devices and
    // calibrationDevices that buildDevices made, and planBatches uses the channels that
    // checkChannels chose; the first failure ends the start.
    if (!buildDevices() || !checkSetPoints() || !checkChannels() || !planBatches())
        return;
    if (source) {
        // Only the automatic start marks the page as running here; the manual start goes through
        // CalibrationRun alone.
        setRunning(true);
        m_calibrationRun->startAutomaticRun();
    } else {
        m_calibrationRun->startManualRun();
    }
}

void ChannelCalibration::Close_Clicked()
{
    m_calibrationRun->end();
}

void ChannelCalibration::Temp_Clicked(int point)
{
    m_calibrationRun->pointClicked(point);
}

void ChannelCalibration::updateRunButtons()
{
    // Stopping is the time between the operator's stop and the worker's end.
    const bool stopping = !m_run->running.load() && m_work.isRunning();
    // Open also needs at least one connected device.
    pushButton_Open->setEnabled(!stopping && !deviceList.isEmpty());
    pushButton_Close->setEnabled(!stopping);
}

// --- What the run and its workers need and report ------------------------------------

CalibrationWorker::Instruments ChannelCalibration::instruments() const
{
    // The worker gets copies of the pointers, while the instruments stay the page's.
    CalibrationWorker::Instruments in;
    in.source = source;
    in.standard = standard;
    in.devices = devices;
    return in;
}

CalibrationWorker::Job ChannelCalibration::runJob() const
{
    CalibrationWorker::Job job;
    job.shared = m_run;
    job.instruments = instruments();
    job.plan.setPoints = setPoints;
    job.plan.liquidChange = liquidChange;
    job.plan.delayMinutes = delayMinutes;
    job.plan.channelsPerBatch = channelsPerBatch;
    job.plan.batchCount = batchCount;
    job.plan.channelMode = m_state.channelMode;
    job.plan.channelLabels = channelLabels;
    job.plan.channelRecords = channelRecords;
    job.plan.calibrationDevices = calibrationDevices;
    job.plan.fieldSettings = m_state.fieldSettings;
    job.plan.criteriaSettings = m_state.criteriaSettings;
    // The automatic worker starts after the points already stored, at index 2 when two are stored.
    job.plan.finishedPoints = m_state.calibrationCriteria.size();
    return job;
}

void ChannelCalibration::storePoint(int point, const QString &standards, const QStringList &batches)
{
    QStringList &criteria = m_state.calibrationCriteria;
    // Points are stored in order: an index up to the stored count is taken (it overwrites or
    // appends), and a gap is refused; with 2 stored, point 2 appends and point 4 is refused.
    if (point < 0 || point >= PointCount || point > criteria.size()) {
        qWarning().noquote() << QStringLiteral("校准点序号异常：") + QString::number(point + 1);
        return;
    }
    if (point < criteria.size())
        criteria[point] = standards;
    else
        criteria << standards;
    // The batches replace whatever that point held before.
    m_state.calibrationData[point] = batches;
    qDebug() << "标准温度：" << criteria;
    qDebug() << "通道数据：" << batches;
    // Each stored point is saved at once through WriteConfig_slots.
    emit WriteConfig_signals();
}

void ChannelCalibration::Confirm_slots(quint64 ticket, QString text)
{
    // The ticket is reported closed only after the box returns, which releases just the worker
    // waiting for that ticket.
    MessageBox_slots(hintTitle, text);
    m_run->confirmationClosed(ticket);
}

void ChannelCalibration::PointMeasured_slots(int point, QString standards, QStringList batches)
{
    storePoint(point, standards, batches);
}

void ChannelCalibration::PointButton_slots(int point, QString text)
{
    // Indexes outside the point buttons are ignored.
    if (point >= 0 && point < PointCount)
        pointButtons.at(point)->setText(text);
}

// --- Signals of the run -----------------------------------------------------------------

void ChannelCalibration::Save_slots()
{
    CalibrationFit::CalibrationInputs inputs;
    // The slot names are refreshed from the boxes before they are saved.
    for (int i = 0; i < SlotCount; ++i)
        m_state.collectionNames[i] = collectionCombos.at(i)->currentText();
    inputs.startTime = m_state.startTime;
    inputs.channelName = m_state.channelName;
    inputs.channelMode = m_state.channelMode;
    inputs.collectionNames = m_state.collectionNames;
    inputs.channelLabels = channelLabels;
    inputs.calibrationCriteria = m_state.calibrationCriteria;
    inputs.calibrationData = m_state.calibrationData;
    inputs.channelRecords = channelRecords;
    inputs.calibrationDevices = calibrationDevices;
    const CalibrationFit::SaveOutcome outcome = CalibrationFit::saveCalibration(inputs);
    // When the save took the points, they are dropped from the saved state, and that state is
    // written at once.
    if (outcome.pointsConsumed) {
        m_state.calibrationCriteria.clear();
        // The points are in the history now: a restart must not offer them again.
        if (!saveCalibrationState())
            PlainTextEdit_slots(tr("校准状态保存失败！"));
    }
    // A successful save is logged, and any other result is shown in a box.
    if (outcome.result == CalibrationFit::SaveResult::Saved)
        PlainTextEdit_slots(outcome.message);
    else
        inform(outcome.message);
}

void ChannelCalibration::WriteConfig_slots()
{
    if (!saveCalibrationState())
        PlainTextEdit_slots(tr("校准状态保存失败！"));
}

void ChannelCalibration::PlainTextEdit_slots(QString text)
{
    plainTextEdit_Data->appendPlainText(text);
}

void ChannelCalibration::MessageBox_slots(QString title, QString text)
{
    Messages::inform(this, title, text);
    // The flag is cleared only after the box returns, which ends a worker's wait for the
    // operator's acknowledgement.
    m_run->awaitingAck.store(false);
}
