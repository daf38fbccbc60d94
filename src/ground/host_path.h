// Host paths: parts separated by slashes, split and joined in one place.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

/// The parts of host path `path`, in order, without empty and "." parts.
std::vector<std::string> HostPathParts(std::string_view path);

/// `parts` as an absolute host path ("/" for none).
std::string JoinHostPath(std::span<const std::string> parts);

/// The host path of `name` in directory `directory`.
std::string ChildPath(std::string_view directory, std::string_view name);

/// The host path of the directory that holds the last part of `path`.
std::string ParentPath(std::string_view path);
