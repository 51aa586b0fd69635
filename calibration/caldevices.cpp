/*
 * Turns canonical source and standard words into newly allocated calibration devices, with null
 * for any word it does not match.
 */
#include "caldevices.h"

#include "criteria.h"
#include "criterianorvaley56.h"
#include "fielddry.h"
#include "fieldtank.h"

#include "store/vocabulary.h"

Field *createField(const QString &sourceWord)
{
    if (sourceWord == Word::dryWell())
        return new FieldDry;
    if (sourceWord == Word::dryWellR())
        return new FieldDryR;
    if (sourceWord == Word::bath())
        return new FieldTank;
    if (sourceWord == Word::bathR())
        return new FieldTankR;
    return nullptr;
}

Criteria *createCriteria(const QString &standardWord, Field *source)
{
    // Both -R words give a Criteria that follows the given source, so a null source yields null
    // rather than a reference with nothing to follow.
    if (standardWord == Word::dryWellR() || standardWord == Word::bathR())
        return source ? new Criteria(source) : nullptr;
    if (standardWord == QStringLiteral("NORVALE Y56A"))
        return new CriteriaNorvaleY56;
    return nullptr;
}
