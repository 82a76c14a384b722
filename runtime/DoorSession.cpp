#include "runtime/DoorSession.h"

DoorSessionRecord DoorSession;

void StoreSessionText(std::string& field, std::string_view text, std::size_t limit)
{
    field.assign(text.substr(0, limit));
}
