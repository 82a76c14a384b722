#pragma once
// The sysop chat: the bottom rows become a chat area in which sysop and
// caller type to each other, each in a colour of their own, until Esc.
void DoorChat();
