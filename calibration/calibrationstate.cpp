/*
 * Moves the page's saved state between a Saved value and the settings table, one key at a time.
 * readAll reads every key in a fixed order. keyValues builds the matching key/value list, which
 * save hands to writeCalibrationSettings as a single call. Lists are flattened with "," inside a
 * slot or batch and ";" between points or batches, and split back the same way on load. The other
 * functions derive things from a loaded state: channel labels, the device text that slots are
 * compared by, the log lines that reprint saved points, and whether a start resumes, starts anew
 * or asks.
 */
#include "calibrationstate.h"

#include "store/calibrationstore.h"
#include "store/sql.h"

#include <QCoreApplication>
#include <QDebug>
#include <QPair>

#include <algorithm>

namespace CalibrationState {

namespace {

using KeyValues = QList<QPair<QString, QString>>;

// Keys count from 1: numbered("EditTemp", 3) gives "EditTemp3".
QString numbered(const char *stem, int n)
{
    return QLatin1String(stem) + QString::number(n);
}

// Flags are stored as the texts "true" and "false".
QString flagText(bool on)
{
    return on ? QStringLiteral("true") : QStringLiteral("false");
}

QStringList fourEmpty()
{
    return {QString(), QString(), QString(), QString()};
}

// The keys in reading order; stops at the first that fails.
bool readAll(Saved &s)
{
    for (int i = 0; i < SlotCount; ++i)
        if (!readCalibrationSetting(numbered("CollectionName", i + 1), s.collectionNames[i]))
            return false;
    if (!readCalibrationFlag(QStringLiteral("CollectionState2"), s.collectionState2)
        || !readCalibrationFlag(QStringLiteral("CollectionState3"), s.collectionState3))
        return false;

    // The same four suffixes serve the source ("Field…") and the standard ("Criteria…"), in the
    // index order of fieldSettings and criteriaSettings.
    const char *const linkKeys[4] = {"Name", "Mode", "IP", "Port"};
    for (int i = 0; i < 4; ++i)
        if (!readCalibrationSetting(QLatin1String("Field") + QLatin1String(linkKeys[i]), s.fieldSettings[i]))
            return false;
    for (int i = 0; i < 4; ++i)
        if (!readCalibrationSetting(QLatin1String("Criteria") + QLatin1String(linkKeys[i]), s.criteriaSettings[i]))
            return false;

    s.channelNumbers.clear();
    for (int i = 0; i < SlotCount; ++i) {
        QString text;
        if (!readCalibrationSetting(numbered("ChannelNumber", i + 1), text))
            return false;
        // An empty text becomes an empty list; splitting it would give one channel with an empty
        // number.
        s.channelNumbers << (text.isEmpty() ? QStringList() : text.split(QLatin1Char(','), Qt::KeepEmptyParts));
    }

    if (!readCalibrationSetting(QStringLiteral("FieldDelay"), s.fieldDelay)
        || !readCalibrationSetting(QStringLiteral("ChannelMax"), s.channelMax))
        return false;
    for (int n = 0; n < PointCount; ++n) {
        bool liquid = false;
        if (!readCalibrationSetting(numbered("EditTemp", n + 1), s.pointTexts[n])
            || !readCalibrationFlag(numbered("CheckTemp", n + 1), liquid))
            return false;
        s.liquidChange[n] = liquid;
    }

    if (!readCalibrationSetting(QStringLiteral("StartTime"), s.startTime)
        || !readCalibrationSetting(QStringLiteral("ChannelName"), s.channelName)
        || !readCalibrationSetting(QStringLiteral("ChannelMode"), s.channelMode))
        return false;
    QString criteria;
    if (!readCalibrationSetting(QStringLiteral("CalibrationCriteria"), criteria))
        return false;
    // An empty text means no finished point. Splitting it would give one empty point, and
    // startDecision would then see saved points.
    s.calibrationCriteria = criteria.isEmpty() ? QStringList() : criteria.split(QLatin1Char(';'), Qt::KeepEmptyParts);
    for (int n = 0; n < PointCount; ++n) {
        QString data;
        if (!readCalibrationSetting(numbered("CalibrationData", n + 1), data))
            return false;
        // Unlike the criteria, an empty text here becomes a list with one empty entry.
        s.calibrationData[n] = data.split(QLatin1Char(';'), Qt::KeepEmptyParts);
    }
    for (int i = 0; i < SlotCount; ++i)
        if (!readCalibrationSetting(numbered("ChannelSlot", i + 1), s.slotDevices[i]))
            return false;
    return true;
}

// Mirrors readAll key for key, with the same joins. value() yields an empty text or false for a
// list that is too short, so a short list writes empty keys instead of failing.
KeyValues keyValues(const Saved &s)
{
    KeyValues out;
    for (int i = 0; i < SlotCount; ++i)
        out.append({numbered("CollectionName", i + 1), s.collectionNames.value(i)});
    out.append({QStringLiteral("CollectionState2"), flagText(s.collectionState2)});
    out.append({QStringLiteral("CollectionState3"), flagText(s.collectionState3)});
    const char *const linkKeys[4] = {"Name", "Mode", "IP", "Port"};
    for (int i = 0; i < 4; ++i)
        out.append({QLatin1String("Field") + QLatin1String(linkKeys[i]), s.fieldSettings.value(i)});
    for (int i = 0; i < 4; ++i)
        out.append({QLatin1String("Criteria") + QLatin1String(linkKeys[i]), s.criteriaSettings.value(i)});
    // Only the slots present in channelNumbers get a ChannelNumber key. An empty slot list joins
    // to "", which readAll reads back as an empty list.
    for (int i = 0; i < s.channelNumbers.size() && i < SlotCount; ++i)
        out.append({numbered("ChannelNumber", i + 1), s.channelNumbers.at(i).join(QLatin1Char(','))});
    out.append({QStringLiteral("FieldDelay"), s.fieldDelay});
    out.append({QStringLiteral("ChannelMax"), s.channelMax});
    for (int n = 0; n < PointCount; ++n) {
        out.append({numbered("EditTemp", n + 1), s.pointTexts.value(n)});
        out.append({numbered("CheckTemp", n + 1), flagText(s.liquidChange.value(n))});
    }
    out.append({QStringLiteral("StartTime"), s.startTime});
    out.append({QStringLiteral("ChannelName"), s.channelName});
    out.append({QStringLiteral("ChannelMode"), s.channelMode});
    out.append({QStringLiteral("CalibrationCriteria"), s.calibrationCriteria.join(QLatin1Char(';'))});
    for (int n = 0; n < PointCount; ++n)
        out.append({numbered("CalibrationData", n + 1), s.calibrationData.value(n).join(QLatin1Char(';'))});
    for (int i = 0; i < SlotCount; ++i)
        out.append({numbered("ChannelSlot", i + 1), s.slotDevices.value(i)});
    return out;
}

} // namespace

// Sizes every list to three slots, four link fields and nine points, so that each index readAll
// and keyValues use already exists before a load.
Saved::Saved()
    : collectionNames{QString(), QString(), QString()}
    , fieldSettings(fourEmpty())
    , criteriaSettings(fourEmpty())
    , slotDevices{QString(), QString(), QString()}
{
    for (int n = 0; n < PointCount; ++n) {
        pointTexts << QString();
        liquidChange << false;
        calibrationData << QStringList();
    }
}

bool load(Saved &state)
{
    // A first load inserts every key: one transaction instead of one per key.
    Sql::Transaction transaction;
    const bool ok = readAll(state);
    // Committed even when a read failed, so the keys inserted before the failure stay in the
    // table.
    transaction.commit();
    return ok;
}

bool save(const Saved &state)
{
    return writeCalibrationSettings(keyValues(state));
}

// Nine or fewer points stay as they are. Ten or more drop every point, not only the extra ones,
// and calibrationData is left untouched.
bool dropImpossiblePoints(Saved &state)
{
    if (state.calibrationCriteria.size() <= PointCount)
        return false;
    state.calibrationCriteria.clear();
    return true;
}

// Example: [["1","2"],["5"]] gives "1_1", "1_2" and "2_5". An empty slot adds no label but still
// advances the slot number.
QStringList channelLabels(const QList<QStringList> &channelNumbers)
{
    QStringList labels;
    for (int s = 0; s < channelNumbers.size(); ++s)
        for (const QString &c : channelNumbers.at(s))
            labels << QString::number(s + 1) + QLatin1Char('_') + c;
    return labels;
}

// Device number 4 with configuration "A" gives "4-A", the same form as collectionNames and
// slotDevices.
QString deviceText(const DeviceRecord &device)
{
    return QString::number(device.number) + QLatin1Char('-') + device.channelConfig;
}

namespace {

// The parts of a text between its commas, one after another, without
// splitting all of it at once (a damaged state may hold a million commas).
class CommaParts
{
public:
    // Keeps a reference, so the text must outlive the object; in reprintLines it lives in the
    // caller's lists.
    explicit CommaParts(const QString &text) : m_text(text) {}
    bool next(QString &part)
    {
        // m_at passes the size only after the last part. "a,b" yields "a" and then "b"; "a,"
        // yields "a" and then an empty part; "" yields one empty part before returning false.
        if (m_at > m_text.size())
            return false;
        int comma = m_text.indexOf(QLatin1Char(','), m_at);
        if (comma < 0)
            comma = m_text.size();
        part = m_text.mid(m_at, comma - m_at);
        m_at = comma + 1;
        return true;
    }

private:
    const QString &m_text;
    int m_at = 0;
};

} // namespace

QStringList reprintLines(const QStringList &criteria, const QList<QStringList> &data, const QStringList &labels)
{
    QStringList lines;
    // Reprints on until a line more than the limit holds: then something is cut.
    const auto full = [&lines] { return lines.size() > ReprintLineLimit; };
    for (int i = 0; i < criteria.size() && !full(); ++i) {
        // An empty entry prints nothing, not even its heading, but later points keep their numbers
        // i + 1.
        if (criteria.at(i).isEmpty())
            continue;
        lines << QCoreApplication::translate("ChannelCalibration", "温度点") + QString::number(i + 1);
        // Counting commas gives the count without splitting: "25.0,25.1" has 2 standards.
        const int standardCount = criteria.at(i).count(QLatin1Char(',')) + 1;
        CommaParts standards(criteria.at(i));
        const QStringList batches = data.value(i);
        // Batches as the readings hold them; standards beyond them are shown alone.
        const int batchCount = std::max(standardCount, int(batches.size()));
        // Label numbering restarts for each point and runs on across its batches: the first
        // reading of batch 2 gets the label after batch 1's last.
        int label = 0;
        for (int j = 0; j < batchCount && !full(); ++j) {
            const QString batch = QString::number(j + 1);
            QString standard;
            // A batch beyond the saved standards shows "?" as its standard.
            if (!standards.next(standard))
                standard = QStringLiteral("?");
            lines << QCoreApplication::translate("ChannelCalibration", "批次") + batch + QCoreApplication::translate("ChannelCalibration", "标准：")
                         + standard;
            if (j < batches.size() && !batches.at(j).isEmpty()) {
                CommaParts readings(batches.at(j));
                QString reading;
                while (!full() && readings.next(reading)) {
                    const QString name = label < labels.size() ? labels.at(label) : QStringLiteral("?");
                    lines << batch + QLatin1Char('_') + name + QLatin1Char(':') + reading;
                    ++label;
                }
            }
            // An empty line closes each batch, even one without readings.
            lines << QString();
        }
    }
    if (full()) {
        qWarning() << "校准状态的重印超过" << ReprintLineLimit << "行，其余未显示";
        // Cuts the list to exactly the limit before the notice, so a cut reprint holds
        // ReprintLineLimit + 1 lines.
        lines.erase(lines.begin() + ReprintLineLimit, lines.end());
        lines << QCoreApplication::translate("ChannelCalibration", "……（已保存的校准数据过长，其余未显示）");
    }
    return lines;
}

// With no saved point the slots are not compared. Otherwise every slot is compared, and value()
// counts a missing entry as empty, so a slot that takes no part matches only a saved empty one.
Start startDecision(const Saved &state, const QStringList &currentSlots)
{
    if (state.calibrationCriteria.isEmpty())
        return Start::Anew;
    for (int i = 0; i < SlotCount; ++i)
        if (state.slotDevices.value(i) != currentSlots.value(i))
            return Start::Ask;
    return Start::Resume;
}

} // namespace CalibrationState
