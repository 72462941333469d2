#include "inventory/inspection.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>
#include <utility>

#include "inventory/process.h"

namespace recompose {

namespace {

Error malformed(std::string_view containerID, std::string_view what) {
  std::string message = "inspect ";
  message += containerID;
  message += ": ";
  message += what;
  return Error{std::move(message)};
}

// Takes the parser's events straight into an Inspection, with no document in between. The shape
// is checked as the values arrive; the first fault is kept, and reported only once the whole
// output has proved to be JSON, since not being JSON takes precedence. After a fault the events
// are merely let through: the depth needs no bookkeeping beyond one counter, and deep nesting
// needs no stack here.
class InspectionReader final : public nlohmann::json_sax<nlohmann::json> {
 public:
  explicit InspectionReader(Inspection& inspection) : inspection_(inspection) {}

  // What is wrong with the shape of the output; null when it is laid out as expected.
  const char* fault() const { return fault_; }

  bool null() override {
    if (!fault_) {
      Slot slot = next();
      if (slot != Slot::Env) fault_ = faultIn(slot);
    }
    return true;
  }
  bool boolean(bool) override { return other(); }
  bool number_integer(number_integer_t) override { return other(); }
  bool number_unsigned(number_unsigned_t) override { return other(); }
  bool number_float(number_float_t, const string_t&) override { return other(); }
  bool binary(binary_t&) override { return other(); }

  // Copied, not moved: the parser then keeps its grown buffer for the next string, and each copy
  // costs one allocation of the exact size.
  bool string(string_t& text) override {
    if (!fault_) {
      Slot slot = next();
      if (slot == Slot::Entry) {
        inspection_.Env.push_back(text);
      } else if (slot == Slot::Network) {
        inspection_.Networks.push_back(text);
      } else {
        fault_ = faultIn(slot);
      }
    }
    return true;
  }

  bool start_array(std::size_t) override {
    if (!fault_) {
      Slot slot = next();
      if (slot == Slot::Top || slot == Slot::Env) {
        ++depth_;
      } else {
        fault_ = faultIn(slot);
      }
    }
    return true;
  }

  bool end_array() override {
    // Leaving the top array ends the output; it must not have been empty.
    if (!fault_ && --depth_ == 0 && elements_ == 0) fault_ = faultIn(Slot::Top);
    return true;
  }

  bool start_object(std::size_t) override { return other(); }
  bool key(string_t&) override { return true; }
  bool end_object() override { return true; }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

 private:
  // Where a value stands: the whole output, the first element of the top array, a later one, or
  // an element of the environment.
  enum class Slot { Top, Env, Network, Entry };

  // The slot of the value that begins now. Only asked while the shape is right, so that depth 2
  // is inside the environment.
  Slot next() {
    if (depth_ == 0) return Slot::Top;
    if (depth_ == 2) return Slot::Entry;
    return elements_++ == 0 ? Slot::Env : Slot::Network;
  }

  static const char* faultIn(Slot slot) {
    switch (slot) {
      case Slot::Top:
        return "output is not an array that begins with the environment";
      case Slot::Env:
        return "environment is neither an array nor null";
      case Slot::Network:
        return "network name is not a string";
      case Slot::Entry:
        break;
    }
    return "environment entry is not a string";
  }

  // A value that is neither a string, nor null, nor an array is wrong wherever it stands.
  bool other() {
    if (!fault_) fault_ = faultIn(next());
    return true;
  }

  Inspection& inspection_;
  const char* fault_ = nullptr;
  // Arrays open around the next value while the shape is right: 1 in the top array, 2 in the
  // environment.
  int depth_ = 0;
  // Values begun so far in the top array.
  std::size_t elements_ = 0;
};

}  // namespace

Result<Inspection> decodeInspection(std::string_view containerID, std::string_view output) {
  Inspection inspection;
  InspectionReader reader(inspection);
  if (!nlohmann::json::sax_parse(output, &reader, nlohmann::json::input_format_t::json,
                                 /*strict=*/true, /*ignore_comments=*/false)) {
    return malformed(containerID, "output is not valid JSON");
  }
  if (reader.fault()) return malformed(containerID, reader.fault());
  return inspection;
}

Result<Inspection> inspectContainer(std::string_view containerID) {
  Result<std::string> docker = findExecutable("docker");
  if (!docker.ok()) return docker.error();
  std::string out;
  Status run = runProgram(
      docker.value(),
      {"inspect", "--format", std::string(kInspectionTemplate), std::string(containerID)}, out);
  if (!run.ok()) return run.error();
  return decodeInspection(containerID, out);
}

}  // namespace recompose
