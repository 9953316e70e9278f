#include "cli/command.h"

#include <CLI/CLI.hpp>

namespace tavrin {

bool Command::chosen() const {
    return command_ != nullptr && command_->parsed();
}

}  // namespace tavrin
