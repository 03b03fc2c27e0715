// Throughput of our JSON parser and writers against Boost.JSON's own on the same documents, and the cost
// of a canonical digest of one typical record beside OpenSSL's SHA-256 of the same bytes.

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <boost/json/serializer.hpp>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>
#include <memory>
#include <string>

#include "norvane/domain/change/canonical_digest.hpp"
#include "norvane/domain/json/parse.hpp"
#include "norvane/domain/json/write.hpp"

namespace {

using namespace norvane_domain;

// Deterministic pseudo-random numbers, so that every run measures the same documents.
class Sequence {
 public:
  std::uint64_t next() {
    state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
    return state_ >> 33;
  }
  std::uint64_t below(std::uint64_t n) { return next() % n; }
  double fraction() { return static_cast<double>(next() % 1000000) / 1000000.0; }

 private:
  std::uint64_t state_ = 0x6e6f7276616e65ull;
};

const char* const words[] = {"alpha", "bravo", "charlie", "delta", "echo", "foxtrot", "golf", "hotel",
                             "india", "juliett", "kilo", "lima", "mike", "november", "oscar", "papa"};

std::string word(Sequence& random) { return words[random.below(std::size(words))]; }

// One record of an API reply: strings (some with escapes and non-ASCII text), unsigned and negative
// integers, floats, booleans, null, a nested object and nested arrays.
json::Object record(Sequence& random, std::uint64_t index) {
  json::Object owner;
  owner["id"] = random.below(1000000);
  owner["name"] = word(random) + " " + word(random);
  owner["email"] = word(random) + "@example.org";
  owner["verified"] = random.below(2) == 0;

  json::Array tags;
  for (std::uint64_t i = 0, n = 1 + random.below(5); i < n; ++i) tags.emplace_back(word(random));
  json::Array samples;
  for (std::uint64_t i = 0, n = 2 + random.below(6); i < n; ++i) {
    samples.emplace_back(json::Array{random.below(100000), -static_cast<std::int64_t>(random.below(1000)) - 1,
                                     random.fraction() * 1000.0});
  }

  json::Object object;
  object["id"] = "rec-" + std::to_string(100000 + index);
  object["kind"] = word(random);
  object["created_at"] = "2024-0" + std::to_string(1 + random.below(9)) + "-1" + std::to_string(random.below(10)) +
                         "T12:34:56.789Z";
  object["sequence"] = index;
  object["balance"] = -static_cast<std::int64_t>(random.below(1000000));
  object["score"] = random.fraction();
  object["ratio"] = random.fraction() * 1e6;
  object["active"] = random.below(3) != 0;
  object["parent"] = nullptr;
  object["owner"] = std::move(owner);
  object["tags"] = std::move(tags);
  object["samples"] = std::move(samples);
  object["note"] = "line one\nline \"two\" \\ caf\xc3\xa9 " + word(random);
  return object;
}

std::string reply_of_size(std::size_t bytes) {
  Sequence random;
  json::Array items;
  std::size_t size = 0;
  for (std::uint64_t index = 0; size < bytes; ++index) {
    json::Value item = record(random, index);
    size += json::to_compact(item).size() + 1;
    items.push_back(std::move(item));
  }
  json::Object reply;
  reply["items"] = std::move(items);
  reply["next_cursor"] = "c2VxdWVuY2U9MTIzNDU2Nzg5";
  reply["total"] = 123456789;
  return json::to_compact(reply);
}

const std::string& small_document() {
  static const std::string text = reply_of_size(2 * 1024);
  return text;
}

const std::string& large_document() {
  static const std::string text = reply_of_size(1024 * 1024);
  return text;
}

using Document = const std::string& (*)();

json::Value parsed(Document document) { return json::parse(document()).value(); }

void BM_Parse(benchmark::State& state, Document document) {
  const std::string& text = document();
  for (auto _ : state) {
    auto value = json::parse(text);
    benchmark::DoNotOptimize(value);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["bytes"] = static_cast<double>(text.size());
}

void BM_ParseDocument(benchmark::State& state, Document document) {
  const std::string& text = document();
  for (auto _ : state) {
    auto value = json::parse_document(text);
    benchmark::DoNotOptimize(value);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_BoostParse(benchmark::State& state, Document document) {
  const std::string& text = document();
  for (auto _ : state) {
    auto value = boost::json::parse(text);
    benchmark::DoNotOptimize(value);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void write_throughput(benchmark::State& state, Document document, void (*write)(std::string&, const json::Value&)) {
  const json::Value value = parsed(document);
  std::string out;
  for (auto _ : state) {
    out.clear();
    write(out, value);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * out.size()));
}

void BM_WriteCompact(benchmark::State& state, Document document) {
  write_throughput(state, document, json::write_compact);
}

void BM_WriteCanonical(benchmark::State& state, Document document) {
  write_throughput(state, document, json::write_canonical);
}

void BM_BoostSerialize(benchmark::State& state, Document document) {
  const json::Value value = parsed(document);
  std::size_t size = 0;
  for (auto _ : state) {
    std::string out = boost::json::serialize(value);
    size = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}

// Boost's serializer writing into a reused buffer, as our writers do.
void BM_BoostSerializerReused(benchmark::State& state, Document document) {
  const json::Value value = parsed(document);
  std::string out;
  boost::json::serializer serializer;
  char buffer[4096];
  for (auto _ : state) {
    out.clear();
    serializer.reset(&value);
    while (!serializer.done()) out.append(serializer.read(buffer, sizeof buffer));
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * out.size()));
}

// A typical record of about 1 KB: a nested object of some thirty members.
json::Value digest_record() {
  Sequence random;
  json::Object object = record(random, 7);
  object["extra"] = record(random, 8);
  for (int i = 0; i < 12; ++i) object["field_" + std::to_string(i)] = word(random);
  return object;
}

void BM_CanonicalDigest(benchmark::State& state) {
  const json::Value value = digest_record();
  for (auto _ : state) {
    auto digest = change::CanonicalDigest::of(value);
    benchmark::DoNotOptimize(digest);
  }
  state.counters["canonical_bytes"] = static_cast<double>(json::to_canonical(value).size());
}

// The canonical text of the same record alone, written into a reused buffer.
void BM_CanonicalWrite(benchmark::State& state) {
  const json::Value value = digest_record();
  std::string out;
  for (auto _ : state) {
    out.clear();
    json::write_canonical(out, value);
    benchmark::DoNotOptimize(out.data());
  }
}

// The compact text of the same record: the canonical write's cost above it is ordering the members.
void BM_CompactWriteOfDigestRecord(benchmark::State& state) {
  const json::Value value = digest_record();
  std::string out;
  for (auto _ : state) {
    out.clear();
    json::write_compact(out, value);
    benchmark::DoNotOptimize(out.data());
  }
}
// The floor under the digest: OpenSSL's one-shot SHA-256 of the canonical bytes, already written.
void BM_Sha256OfCanonicalBytes(benchmark::State& state) {
  const std::string text = json::to_canonical(digest_record());
  unsigned char hash[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  for (auto _ : state) {
    EVP_Digest(text.data(), text.size(), hash, &length, EVP_sha256(), nullptr);
    benchmark::DoNotOptimize(hash);
  }
}

// The same hash as the digest computes it: the algorithm fetched once and one context set up again for each
// hash. The one-shot call above also looks the algorithm up in the provider on every call, which costs
// about half as much again as hashing a record.
void BM_Sha256OfCanonicalBytesPrepared(benchmark::State& state) {
  const std::string text = json::to_canonical(digest_record());
  const std::unique_ptr<EVP_MD, decltype(&EVP_MD_free)> md(EVP_MD_fetch(nullptr, "SHA256", nullptr),
                                                            &EVP_MD_free);
  const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  unsigned char hash[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  for (auto _ : state) {
    EVP_DigestInit_ex2(context.get(), md.get(), nullptr);
    EVP_DigestUpdate(context.get(), text.data(), text.size());
    EVP_DigestFinal_ex(context.get(), hash, &length);
    benchmark::DoNotOptimize(hash);
  }
}

// Ours and the anchor in turns in one process, so that both meet the same heap and the same neighbours on
// a shared machine: the ratio of the two medians of many turns (below 1, ours is faster).
template <class Ours, class Anchor>
void beside(benchmark::State& state, Ours&& ours, Anchor&& anchor) {
  using Clock = std::chrono::steady_clock;
  std::vector<double> our_times;
  std::vector<double> anchor_times;
  bool ours_first = true;
  const auto timed = [](auto& work) {
    const auto started = Clock::now();
    work();
    return std::chrono::duration<double, std::nano>(Clock::now() - started).count();
  };
  for (auto _ : state) {
    if (ours_first) {
      our_times.push_back(timed(ours));
      anchor_times.push_back(timed(anchor));
    } else {
      anchor_times.push_back(timed(anchor));
      our_times.push_back(timed(ours));
    }
    ours_first = !ours_first;
    state.SetIterationTime(our_times.back() / 1e9);
  }
  const auto median = [](std::vector<double>& times) {
    std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
    return times[times.size() / 2];
  };
  const double our_median = median(our_times);
  const double anchor_median = median(anchor_times);
  state.counters["ours_ns"] = our_median;
  state.counters["anchor_ns"] = anchor_median;
  state.counters["ratio"] = our_median / anchor_median;
}

void BM_ParseBesideBoost(benchmark::State& state, Document document) {
  const std::string& text = document();
  beside(
      state,
      [&] {
        auto value = json::parse(text);
        benchmark::DoNotOptimize(value);
      },
      [&] {
        auto value = boost::json::parse(text);
        benchmark::DoNotOptimize(value);
      });
}

BENCHMARK_CAPTURE(BM_Parse, 2KB, small_document);
BENCHMARK_CAPTURE(BM_BoostParse, 2KB, small_document);
BENCHMARK_CAPTURE(BM_ParseDocument, 2KB, small_document);
BENCHMARK_CAPTURE(BM_Parse, 1MB, large_document);
BENCHMARK_CAPTURE(BM_BoostParse, 1MB, large_document);
BENCHMARK_CAPTURE(BM_ParseDocument, 1MB, large_document);

BENCHMARK_CAPTURE(BM_WriteCompact, 2KB, small_document);
BENCHMARK_CAPTURE(BM_WriteCanonical, 2KB, small_document);
BENCHMARK_CAPTURE(BM_BoostSerialize, 2KB, small_document);
BENCHMARK_CAPTURE(BM_BoostSerializerReused, 2KB, small_document);
BENCHMARK_CAPTURE(BM_WriteCompact, 1MB, large_document);
BENCHMARK_CAPTURE(BM_WriteCanonical, 1MB, large_document);
BENCHMARK_CAPTURE(BM_BoostSerialize, 1MB, large_document);
BENCHMARK_CAPTURE(BM_BoostSerializerReused, 1MB, large_document);

// The digest beside SHA-256 of its canonical bytes, prepared as the digest's own hash is.
void BM_CanonicalDigestBesideSha256(benchmark::State& state) {
  const json::Value value = digest_record();
  const std::string text = json::to_canonical(value);
  const std::unique_ptr<EVP_MD, decltype(&EVP_MD_free)> md(EVP_MD_fetch(nullptr, "SHA256", nullptr),
                                                            &EVP_MD_free);
  const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  unsigned char hash[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  beside(
      state,
      [&] {
        auto digest = change::CanonicalDigest::of(value);
        benchmark::DoNotOptimize(digest);
      },
      [&] {
        EVP_DigestInit_ex2(context.get(), md.get(), nullptr);
        EVP_DigestUpdate(context.get(), text.data(), text.size());
        EVP_DigestFinal_ex(context.get(), hash, &length);
        benchmark::DoNotOptimize(hash);
      });
}

BENCHMARK(BM_CanonicalDigest);
BENCHMARK(BM_CanonicalWrite);
BENCHMARK(BM_CompactWriteOfDigestRecord);
BENCHMARK(BM_Sha256OfCanonicalBytes);
BENCHMARK(BM_Sha256OfCanonicalBytesPrepared);

BENCHMARK_CAPTURE(BM_ParseBesideBoost, 2KB, small_document)->UseManualTime()->MinTime(2.0);
BENCHMARK_CAPTURE(BM_ParseBesideBoost, 1MB, large_document)->UseManualTime()->MinTime(2.0);
BENCHMARK(BM_CanonicalDigestBesideSha256)->UseManualTime()->MinTime(2.0);

}  // namespace
