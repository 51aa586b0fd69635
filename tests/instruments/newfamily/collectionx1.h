#pragma once

#include "instruments/textlinecollection.h"

// The X1's driver: the text-line base with the X1's reply wait, its
// identification and its one reading command. What the model offers is its
// description (x1family.cpp).
class CollectionX1 : public TextLineCollection
{
    Q_OBJECT

public:
    explicit CollectionX1(const ModelDescription &model);

    bool readSerialNumber(QString &serialNumber) override;
    bool readChannelData(QStringList &values) override;
};
