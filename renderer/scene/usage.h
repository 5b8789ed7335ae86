#pragma once
// The renderer's --help text.
namespace nv::renderer {

// Prints the usage on stdout; withHostedForm adds the --window-id form
// (X only).
void PrintUsage(bool withHostedForm);

}  // namespace nv::renderer
