// The process environment.
#pragma once

#include <string>
#include <vector>

namespace platform {

// Every "name=value" string of the environment, in the environment's own order.
std::vector<std::string> EnvironmentStrings();
// The value of a variable; found tells an empty value from a missing variable.
std::string EnvironmentVariable(const std::string& name, bool& found);
// Sets a variable (replacing any value); false for a name that cannot be a variable
// name (empty or holding "=").
bool SetEnvironmentVariable(const std::string& name, const std::string& value);
// Removes a variable; removing one that is not set succeeds.
bool RemoveEnvironmentVariable(const std::string& name);

}  // namespace platform
