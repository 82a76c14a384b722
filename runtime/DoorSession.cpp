#include "runtime/DoorSession.h"

#include "comm/PortLayer.h"

DoorSessionRecord DoorSession;

namespace {

// The port layer reads the extended-FOSSIL choice where the session keeps it.
const bool portLayerToldOfExtendedFossil = (PortReadExtendedFossilFrom(&DoorSession.ExtendedFossil), true);

} // namespace

void StoreSessionText(std::string& field, std::string_view text, std::size_t limit)
{
    field.assign(text.substr(0, limit));
}
