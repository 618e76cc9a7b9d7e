#pragma once

// The names the editor goes by: they place its settings and its data folder. Set by the window,
// and by the program's start before it looks for the preset file.
namespace ApplicationIdentity {

void apply();

}
