#pragma once
// One command of tavrin-links-cli. Each declares itself and its options on
// the app when it is made, and runs once the command line chose it.

#include "cli/console.h"

namespace CLI {
class App;
}  // namespace CLI

namespace tavrin {

class Command {
public:
    virtual ~Command() = default;

    // Whether the command line chose this command.
    bool chosen() const;

    // Does the command's work; returns the exit status.
    virtual int run(Console& console) const = 0;

protected:
    Command() = default;
    Command(const Command&) = delete;
    Command& operator=(const Command&) = delete;

    CLI::App* command_ = nullptr;  // the subcommand, made by the derived command's constructor
};

}  // namespace tavrin
