/*
 * Builds a template document from a configuration, and checks such a document before its rings,
 * centre segments and appearance are taken over. Export copies the two lists as they are; import
 * rebuilds them, passing each item list through normalize_template_items, which gets uniform
 * actions from parse_item_action. Counts of hotkey, open and url actions from rings and centre add
 * up in one total returned with the result. A failed check throws ValidationError, so no partial
 * result comes back.
 */
#include "config/templates.h"

#include <string>

#include "config/constants.h"
#include "config/defaults.h"
#include "config/errors.h"
#include "config/items.h"
#include "config/text.h"
#include "config/web_address.h"
#include "overlay/appearance.h"
#include "triggers/trigger_grammar.h"

namespace config {
namespace {

Json zero_counts() {
  return Json{{"hotkey", 0}, {"open", 0}, {"url", 0}};
}

// Both objects need all three keys with integers, as zero_counts makes them; text items have no
// count.
void add_counts(Json& totals, const Json& counts) {
  for (const char* kind : {"hotkey", "open", "url"}) {
    totals[kind] = totals[kind].get<int>() + counts[kind].get<int>();
  }
}

std::string nth(std::string_view before, size_t n, std::string_view after) {
  return std::string(before) + std::to_string(n) + std::string(after);
}

Json copy_or_empty_array(const Json& config, std::string_view key) {
  const Json* value = find_member(config, key);
  return is_missing(value) ? Json::array() : *value;
}

// The reference points into the document or to the shared empty object, so the document must
// outlive its use.
const Json& appearance_of(const Json& document) {
  static const Json empty = Json::object();
  const Json* value = find_member(document, "appearance");
  return value == nullptr ? empty : *value;
}

}  // namespace

Json build_library_appearance_template(const Json& config) {
  Json document = Json::object();
  document["format"] = std::string(TEMPLATE_FORMAT);
  document["format_version"] = TEMPLATE_FORMAT_VERSION;
  document["created_with"] = std::string(APP_VERSION);
  document["rings"] = copy_or_empty_array(config, "rings");
  document["center_segments"] = copy_or_empty_array(config, "center_segments");
  document["appearance"] = overlay::normalize_appearance(appearance_of(config));
  return document;
}

TemplateImport normalize_library_appearance_template(const Json& payload) {
  if (!payload.is_object()) throw ValidationError("模板内容必须是 JSON 对象");

  // A missing or blank "format" is accepted; another type or another name is refused before the
  // rings are read.
  if (const Json* marker = find_member(payload, "format")) {
    if (!marker->is_string()) throw ValidationError("这不是 Revivov 词库模板");
    std::string text = text::trim(marker->get<std::string>());
    if (!text.empty() && text != TEMPLATE_FORMAT) throw ValidationError("这不是 Revivov 词库模板");
  }

  const Json& rings = member(payload, "rings");
  if (!rings.is_array() || rings.empty()) throw ValidationError("模板里没有可用的环层");

  Json totals = zero_counts();
  Json result_rings = Json::array();
  size_t n = 0;
  for (const Json& ring : rings) {
    // n is the one-based number shown in messages, while default_ring_shortcut takes a zero-based
    // index.
    ++n;
    if (!ring.is_object()) throw ValidationError(nth("第 ", n, " 个环层格式不正确"));
    const Json* raw_name = find_member(ring, "name");
    std::string name = text::trim(is_missing(raw_name) ? "环" + std::to_string(n) : text_form(*raw_name));
    const Json* raw_shortcut = find_member(ring, "shortcut");
    const std::string own_key = default_ring_shortcut(n - 1);
    std::string shortcut = text::trim(is_missing(raw_shortcut) ? own_key : text_form(*raw_shortcut));
    // Earlier exports gave rings past the ninth their number, which no key types: none instead.
    if (own_key.empty() && shortcut == std::to_string(n)) shortcut.clear();
    try {
      triggers::validate_trigger(shortcut, own_key.empty());
    } catch (const ValidationError& error) {
      // The inner reason is wrapped with the ring's name and the refused text, so the user can
      // tell which ring is meant.
      throw ValidationError("环层“" + name + "”的切换键 " + error.what() + "，当前内容：" +
                            (shortcut.empty() ? std::string("（空）") : "“" + shortcut + "”"));
    }
    TemplateItems items = normalize_template_items(member(ring, "items"), "环层“" + name + "”");

    Json out = Json::object();
    out["name"] = name;
    out["shortcut"] = shortcut;
    out["items"] = std::move(items.items);
    result_rings.push_back(std::move(out));
    add_counts(totals, items.action_counts);
  }

  const Json* raw_segments = find_member(payload, "center_segments");
  Json segments = Json::array();
  // Centre segments are optional: unset ones leave an empty list, which normalize_template_items
  // itself would refuse.
  if (is_set(raw_segments)) {
    if (!raw_segments->is_array()) throw ValidationError("中心分区格式不正确");
    TemplateItems items = normalize_template_items(*raw_segments, "中心分区");
    segments = std::move(items.items);
    add_counts(totals, items.action_counts);
  }

  // A fresh object with three members: the format marker and any other member of the payload are
  // left behind.
  Json imported = Json::object();
  imported["rings"] = std::move(result_rings);
  imported["center_segments"] = std::move(segments);
  imported["appearance"] = overlay::normalize_appearance(appearance_of(payload));
  return {std::move(imported), std::move(totals)};
}

TemplateItems normalize_template_items(const Json& raw_items, std::string_view context) {
  const std::string prefix(context);
  if (!raw_items.is_array()) throw ValidationError(prefix + "的词条格式不正确");

  Json items = Json::array();
  Json counts = zero_counts();
  size_t n = 0;
  for (const Json& raw : raw_items) {
    ++n;
    Json action = parse_item_action(raw);
    std::string label = text::trim(action["label"].get<std::string>());
    std::string kind = action["type"].get<std::string>();
    std::string value = text::trim(action["value"].get<std::string>());
    // parse_item_action fills an empty label from the value, so this catches entries with neither,
    // such as {"type": "url"}.
    if (label.empty()) throw ValidationError(prefix + nth("第 ", n, " 个词条缺少显示标题"));
    if (kind == "hotkey") {
      triggers::validate_trigger(value);
    } else if (kind == "open") {
      if (value.empty()) throw ValidationError(prefix + nth("第 ", n, " 个快捷启动缺少路径"));
    } else if (kind == "url") {
      value = normalize_url_value(value);
    }
    // Text has no key in counts, hence the guard.
    if (kind != "text") counts[kind] = counts[kind].get<int>() + 1;

    // The plain string only where it reads back as this very text item: a label such as
    // "x => url:https://a.b" would otherwise come back as an action nobody counted.
    if (kind == "text" && (value.empty() || value == label)) {
      Json plain(label);
      // A label such as "a|b" would read back as the label "a" with the text "b", so it fails this
      // comparison and is stored as an object below.
      if (parse_item_action(plain) == Json{{"label", label}, {"type", "text"}, {"value", label}}) {
        items.push_back(std::move(plain));
        continue;
      }
    }
    Json item = Json::object();
    item["label"] = label;
    item["type"] = kind;
    item["value"] = value;
    items.push_back(std::move(item));
  }
  // Each entry that passes adds one item, so the list is empty here just for an empty input array.
  if (items.empty()) throw ValidationError(prefix + "至少需要一个词条");
  return {std::move(items), std::move(counts)};
}

}  // namespace config
