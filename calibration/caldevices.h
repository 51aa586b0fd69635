#pragma once

#include <QString>

class Criteria;
class Field;

// The temperature source of a canonical source word: "干式炉" FieldDry,
// "干式炉-R" FieldDryR, "油槽" FieldTank, "油槽-R" FieldTankR. Null for "手动"
// and any other word. The caller owns the source (GUI thread, no parent).
Field *createField(const QString &sourceWord);

// The standard thermometer of a canonical standard word: "干式炉-R" and
// "油槽-R" the built-in reference of `source` (a Criteria following it, null
// without a source), "NORVALE Y56A" the Bluetooth thermometer. Null for "手动"
// and any other word. The caller owns the standard; it does not own `source`,
// which must outlive it.
Criteria *createCriteria(const QString &standardWord, Field *source);
