// `backup`: the unit's settings as a settings file.
#include "cli/command.h"
#include "cli/conversation.h"
#include "cli/settings_file.h"
#include "cli/wording.h"

namespace kavlo::cli {
namespace {

constexpr OptionSpec kForceOption{"--force", "", "", "replaces FILE when it exists (a regular file only)"};
constexpr OptionSpec kOptions[] = {kForceOption, kUnitOption, kSerialOption, kQuietOption};

int run(CommandContext& ctx)
{
    const std::string& path = ctx.args.operands.front();
    const bool force = ctx.args.has(kForceOption.name);
    // The target is checked before any unit is opened, so a refused file fails without talking to
    // the unit; standard output needs no check.
    if (path != "-")
        checkBackupTarget(path, force);
    Conversation& talk = ctx.talk();
    // The unit is chosen from the parsed arguments, and only then are its settings read.
    talk.choose(ctx.args);
    talk.read();
    // The settings are dumped as JSON indented by two blanks, with a trailing newline for the
    // file.
    const std::string contents = settingsFileJson(talk.model(), settingsOf(talk.reported)).dump(2) + '\n';
    if (path == "-") {
        // For standard output the trailing newline is cut before printing, and the backup is
        // neither marked done nor reported.
        ctx.print(contents.substr(0, contents.size() - 1));
        return kExitOk;
    }
    // A stop now keeps the old file; once the new one is in its place the backup is done.
    if (const int signalNumber = ctx.stopSignal())
        throw Failure(exitForSignal(signalNumber), stoppedBy(signalNumber) + "; " + printable(path) + " was not written");
    writeBackup(path, contents, force);
    ctx.markDone();
    // The message names the unit by the number the conversation chose.
    ctx.report("Saved the settings of unit " + std::to_string(talk.number()) + " to " + printable(path));
    return kExitOk;
}

} // namespace

// This defines the const object that command_table.cpp declares extern, giving it external
// linkage.
extern const CommandSpec kBackupCommand{
    .name = "backup",
    .operands = "FILE",
    .operandCompletion = Completion::Files,
    .minOperands = 1,
    .maxOperands = 1,
    .summary = "saves the unit's settings to a file",
    .description = "Saves the unit's settings, the password included, as a settings file readable by its\n"
                   "owner only (FILE `-`: to standard output). The file is written beside its place and\n"
                   "renamed into it once it is whole on the disk, so a full disk leaves nothing half\n"
                   "written. An existing file is kept unless --force is given; anything but a regular file\n"
                   "(a link, a FIFO, a device) is never written.\n",
    .options = kOptions,
    .run = run,
};

} // namespace kavlo::cli
