// Stand-ins used when the program is built without the Bluetooth LE layer.
#include "bletransport.h"

namespace BleTransport {

void transportCreated() {}

bool deviceNames(QStringList &)
{
    return false;
}

std::unique_ptr<Link> createLink()
{
    return nullptr;
}

} // namespace BleTransport
