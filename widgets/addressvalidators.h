#pragma once

#include <QValidator>

// Typing checks of the network address fields, built on the one address check
// (store/netaddress.h): a field accepts what NetAddress accepts, and while
// typing only what can still become that.

// An IPv4 address in dotted decimal.
class Ipv4Validator : public QValidator
{
public:
    using QValidator::QValidator;
    State validate(QString &input, int &pos) const override;
};

// A TCP port 1-65535, written without a leading zero.
class PortValidator : public QValidator
{
public:
    using QValidator::QValidator;
    State validate(QString &input, int &pos) const override;
};
