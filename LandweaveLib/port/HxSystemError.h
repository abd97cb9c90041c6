#pragma once

#include <string>

namespace LandweaveLib::Port
{

/// The system's own text for the errno-style `code` in the user's language, without a line end;
/// empty when the system has no text for the code.
std::string SystemErrorText(int code);

} // namespace LandweaveLib::Port
