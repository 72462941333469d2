// SPDX-License-Identifier: Apache-2.0
#pragma once
// Where each thing of a captured host goes in its folder: one folder per compose project, swarm
// stack and the containers outside any stack, none of them sharing a path with another even on a
// file system that ignores case.

#include <string>
#include <string_view>
#include <vector>

namespace recompose {

// The files at the top of the folder, which no project's folder may take.
inline constexpr std::string_view kRestoreScript = "restore.sh";
inline constexpr std::string_view kManifest = ".recompose-files";
// The project that the containers outside any stack become when they are brought back.
inline constexpr std::string_view kLooseProject = "loose";

// A folder name for each of `names` (in their order), then one for the loose containers when
// `withLoose`: the name itself where it is a safe path component not yet taken, case aside;
// otherwise its unsafe bytes as "_" and the first "-2", "-3"... that is free. The loose folder,
// which is also the project name its containers come back as, is kLooseProject or the first free
// "loose-N", named after the others so that a real project keeps its own name.
std::vector<std::string> assignFolders(const std::vector<std::string>& names, bool withLoose);

}  // namespace recompose
