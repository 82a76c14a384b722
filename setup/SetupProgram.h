#pragma once
// The setup program from start to the way out to DOS.
namespace kestriva {

void SetupMain();

} // namespace kestriva
