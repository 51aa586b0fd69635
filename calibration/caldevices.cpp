#include "caldevices.h"

#include "criteria.h"
#include "criterianorvaley56.h"
#include "fielddry.h"
#include "fieldtank.h"

Field *createField(const QString &sourceWord)
{
    if (sourceWord == QStringLiteral("干式炉"))
        return new FieldDry;
    if (sourceWord == QStringLiteral("干式炉-R"))
        return new FieldDryR;
    if (sourceWord == QStringLiteral("油槽"))
        return new FieldTank;
    if (sourceWord == QStringLiteral("油槽-R"))
        return new FieldTankR;
    return nullptr;
}

Criteria *createCriteria(const QString &standardWord, Field *source)
{
    if (standardWord == QStringLiteral("干式炉-R") || standardWord == QStringLiteral("油槽-R"))
        return source ? new Criteria(source) : nullptr;
    if (standardWord == QStringLiteral("NORVALE Y56A"))
        return new CriteriaNorvaleY56;
    return nullptr;
}
