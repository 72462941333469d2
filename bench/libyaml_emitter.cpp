// SPDX-License-Identifier: Apache-2.0
#include "libyaml_emitter.h"

#include <yaml.h>

#include <string_view>
#include <variant>

namespace recompose::bench {

namespace {

int appendOutput(void* data, unsigned char* buffer, size_t size) {
  static_cast<std::string*>(data)->append(reinterpret_cast<const char*>(buffer), size);
  return 1;
}

class Emitter {
 public:
  explicit Emitter(std::string& out) {
    yaml_emitter_initialize(&emitter_);
    yaml_emitter_set_output(&emitter_, appendOutput, &out);
    yaml_emitter_set_unicode(&emitter_, 1);
    yaml_emitter_set_indent(&emitter_, 2);
    yaml_emitter_set_width(&emitter_, 80);
    yaml_emitter_set_break(&emitter_, YAML_LN_BREAK);
  }
  Emitter(const Emitter&) = delete;
  Emitter& operator=(const Emitter&) = delete;
  ~Emitter() { yaml_emitter_delete(&emitter_); }

  // Each event is handed over to the emitter, which frees it whether or not it succeeds.
  bool emit(yaml_event_t& event) { return yaml_emitter_emit(&emitter_, &event) != 0; }

  bool document(const YamlMapping& root) {
    yaml_event_t event;
    yaml_stream_start_event_initialize(&event, YAML_UTF8_ENCODING);
    if (!emit(event)) return false;
    yaml_document_start_event_initialize(&event, nullptr, nullptr, nullptr, 1);
    if (!emit(event) || !mapping(root)) return false;
    yaml_document_end_event_initialize(&event, 1);
    if (!emit(event)) return false;
    yaml_stream_end_event_initialize(&event);
    return emit(event);
  }

  const char* problem() const { return emitter_.problem ? emitter_.problem : "unknown problem"; }

 private:
  bool scalar(std::string_view text) {
    yaml_event_t event;
    auto* bytes = reinterpret_cast<yaml_char_t*>(const_cast<char*>(text.data()));
    if (!yaml_scalar_event_initialize(&event, nullptr, nullptr, bytes,
                                      static_cast<int>(text.size()), 1, 1, YAML_ANY_SCALAR_STYLE)) {
      return false;
    }
    return emit(event);
  }

  bool list(const YamlList& items) {
    yaml_event_t event;
    yaml_sequence_start_event_initialize(&event, nullptr, nullptr, 1, YAML_ANY_SEQUENCE_STYLE);
    if (!emit(event)) return false;
    for (std::string_view item : items) {
      if (!scalar(item)) return false;
    }
    yaml_sequence_end_event_initialize(&event);
    return emit(event);
  }

  bool mapping(const YamlMapping& entries) {
    yaml_event_t event;
    yaml_mapping_start_event_initialize(&event, nullptr, nullptr, 1, YAML_ANY_MAPPING_STYLE);
    if (!emit(event)) return false;
    for (const YamlEntry& entry : entries) {
      if (!scalar(entry.key) || !node(entry.value)) return false;
    }
    yaml_mapping_end_event_initialize(&event);
    return emit(event);
  }

  bool node(const YamlNode& value) {
    if (const auto* text = std::get_if<YamlText>(&value.value)) return scalar(*text);
    if (const auto* items = std::get_if<YamlList>(&value.value)) return list(*items);
    return mapping(std::get<YamlMapping>(value.value));
  }

  yaml_emitter_t emitter_;
};

}  // namespace

Result<std::string> emitWithLibyaml(const YamlMapping& root) {
  std::string out;
  Emitter emitter(out);
  if (!emitter.document(root)) return Error{std::string("libyaml: ") + emitter.problem()};
  return out;
}

}  // namespace recompose::bench
