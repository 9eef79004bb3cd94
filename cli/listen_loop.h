#pragma once

#include "cli/batch_output.h"
#include "cli/options.h"
#include "cli/tool_archive.h"
#include "cli/wait_loop.h"
#include "core/session.h"

namespace vesk {

// The batch tool's --kiss: listens to the TNC of `options` into its one LOG until a stop comes
// through `signals` (taken from before the LOG's first read) or the LOG cannot be written. The
// LOG is created when missing and decoded first; each packet heard is appended to it as a line
// and decoded at once, its CSV row flushed. A link that goes down is told on standard error
// once per change, with --verbose each frame not understood too; at the end the summary line
// tells what was heard. With an archive, the LOG's lines so far are stored with the LOG as their
// source, and each look's frames in a transaction of their own with the link's address as
// theirs. Returns the exit status: 0 when a stop ended a clean run, 1 otherwise.
int ListenUntilStopped(const BatchOptions& options, DecoderSession& session, SideFileWriter& files,
                       BatchOutput& output, SignalWait& signals, ToolArchive& archive);

}  // namespace vesk
