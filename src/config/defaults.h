// The configuration document's defaults, and the square layers derived from a document.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "config/value.h"

namespace config {

inline constexpr std::string_view SQUARE_CENTER_LAYER_NAME = "中心圆分区";
inline constexpr std::string_view SQUARE_CENTER_LAYER_KEY = "_square_center_segments";

// The built-in defaults document: 19 members in their fixed order.
Json builtin_default_config();

// The defaults of an installation: the object in `default_config_file` when it reads as an
// object whose `rings` is set (its `config_version` then becomes APP_VERSION, and an empty
// `action_collections` is appended when absent), else the built-in document. A file that would
// make every prepared document fail (rings not an array, no usable appearance) is not used.
Json build_default_config(const std::filesystem::path& default_config_file);

// The defaults document of the installation in force, built once at start; never changed.
const Json& DEFAULT_CONFIG();

// The switch key the program gives the ring at `index` (from 0): its number, "1" to "9". Rings
// past the ninth get none (empty): no single key types "10".
std::string default_ring_shortcut(std::size_t index);

// The key of the layer after the rings, default_ring_shortcut(number of rings): "4" for three
// rings, none from nine rings on. Absent or Missing rings count 0; an array counts elements, an
// object members, a string characters. Throws ValidationError for a number or true.
std::string default_center_square_shortcut(const Json& config);

// The document's rings, then, when center_segments is set, the centre layer built afresh.
// Throws ValidationError when `rings` is a number or true.
Json square_layers_from_config(const Json& config);

// True for an object whose _square_center_segments member is set.
bool is_square_center_layer(const Json& layer);

}  // namespace config
