// velmora --picture: the graph window's picture of one fit written to a file without showing a
// window, for scripts and papers.
#pragma once

namespace velmora {

// True when the command line asks for a picture (an argument "--picture").
bool IsPictureMode(int argc, char** argv);

// Runs the picture mode: sets the offscreen platform itself, reads the settings (a missing file
// reads as the defaults and is not created), opens the data file, fits the model with every
// dialog answered without a window, writes the picture. Exit status as velmora-cli's: 0 written,
// 1 the fit failed (nothing written), 2 a usage, input or output error, 4 written from a fit that
// stopped at the iteration limit.
int RunPictureMode(int argc, char** argv);

}  // namespace velmora
