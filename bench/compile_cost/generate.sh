#!/usr/bin/env bash
# Writes the compile-cost sample into folder $1: records.hpp declares 50 records of 10 members each and one
# 20-variant tagged union; records.cpp is the module source that generates their code; use.cpp is a caller
# that reads and writes every one of them, as a test would.
set -euo pipefail
out="$1"
records=50
mkdir -p "$out"
{
  echo '#pragma once'
  echo '#include <cstdint>'
  echo '#include <optional>'
  echo '#include <string>'
  echo '#include <variant>'
  echo '#include <vector>'
  echo '#include "norvane/domain/json/codec/declare.hpp"'
  echo 'namespace sample {'
  echo 'namespace codec = norvane_domain::json::codec;'
  echo 'struct Leaf { std::string name; std::uint32_t weight = 0; };'
  echo 'NORVANE_JSON_RECORD(Leaf, "Leaf", codec::strict, codec::field("name", &Leaf::name), codec::field("weight", &Leaf::weight));'
  for i in $(seq 1 $records); do
    echo "struct Record$i {"
    echo "  std::string id; std::string label; std::uint64_t count = 0; std::int32_t delta = 0;"
    echo "  std::optional<std::string> note; std::optional<std::uint64_t> limit; bool enabled = false;"
    echo "  Leaf leaf; std::vector<std::string> tags; std::optional<std::vector<std::uint32_t>> sizes;"
    echo "};"
    echo "NORVANE_JSON_RECORD(Record$i, \"Record$i\", codec::strict,"
    echo "  codec::field(\"id\", &Record$i::id), codec::field(\"label\", &Record$i::label),"
    echo "  codec::field(\"count\", &Record$i::count), codec::field(\"delta\", &Record$i::delta).or_default(),"
    echo "  codec::field(\"note\", &Record$i::note).omit_none(), codec::field(\"limit\", &Record$i::limit).write_null(),"
    echo "  codec::field(\"enabled\", &Record$i::enabled).or_default().omit_false(), codec::field(\"leaf\", &Record$i::leaf),"
    echo "  codec::field(\"tags\", &Record$i::tags).or_default().omit_empty(), codec::field(\"sizes\", &Record$i::sizes).omit_none());"
  done
  for v in $(seq 1 20); do echo "struct Variant$v { std::string text; std::optional<std::uint64_t> value; };"; done
  printf 'struct Choice : std::variant<'
  for v in $(seq 1 20); do printf 'Variant%d%s' "$v" "$([ "$v" -lt 20 ] && echo ', ')"; done
  echo '> { using variant::variant; };'
  echo 'NORVANE_JSON_UNION(Choice, "Choice", codec::internally_tagged("kind"),'
  for v in $(seq 1 20); do
    echo "  codec::fields<Variant$v>(\"variant_$v\", codec::field(\"text\", &Variant$v::text), codec::field(\"value\", &Variant$v::value).omit_none())$([ "$v" -lt 20 ] && echo ',')"
  done
  echo ');'
  echo '}  // namespace sample'
} > "$out/records.hpp"
{
  echo '#include "records.hpp"'
  echo '#if __has_include("norvane/domain/json/codec/define.hpp")'
  echo '#include "norvane/domain/json/codec/define.hpp"'
  echo '#endif'
  echo '#include "norvane/domain/json/codec.hpp"'
  echo 'namespace sample {'
  echo 'NORVANE_JSON_DEFINE(Leaf);'
  for i in $(seq 1 $records); do echo "NORVANE_JSON_DEFINE(Record$i);"; done
  echo 'NORVANE_JSON_DEFINE(Choice);'
  echo '}  // namespace sample'
} > "$out/records.cpp"
{
  echo '#include <string>'
  echo '#include "records.hpp"'
  echo '#include "norvane/domain/json/codec.hpp"'
  echo 'namespace sample {'
  echo 'template <class T> std::size_t round_trip(const norvane_domain::json::Value& value, std::string_view text) {'
  echo '  namespace codec = norvane_domain::json::codec;'
  echo '  auto tree = codec::from_value<T>(value);'
  echo '  auto parsed = codec::from_text<T>(text);'
  echo '  if (!tree || !parsed) return 0;'
  echo '  return codec::to_compact(*tree).size() + codec::to_value(*parsed).is_object();'
  echo '}'
  echo 'std::size_t use_all(const norvane_domain::json::Value& value, std::string_view text) {'
  echo '  std::size_t total = 0;'
  for i in $(seq 1 $records); do echo "  total += round_trip<Record$i>(value, text);"; done
  echo '  total += round_trip<Choice>(value, text);'
  echo '  return total;'
  echo '}'
  echo '}  // namespace sample'
} > "$out/use.cpp"
