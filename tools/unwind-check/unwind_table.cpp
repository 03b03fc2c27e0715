/*
 * Decodes an ELF program's unwind tables and function symbols into an UnwindInfo, then looks for
 * code whose frame description a search of the table would miss. read_elf maps the file, finds
 * .eh_frame_hdr, .eh_frame and the symbol table, and decodes them through Reader, a bounds-checked
 * cursor, while description_at turns one frame record into an address range. faults needs only
 * that result, not the file: it checks the table's order, then repeats the search with lookup
 * along the functions. Reading failures come back as read_elf's error text; faults returns a
 * string per finding and an empty list for none.
 */
#include "unwind_table.hpp"

#include <cxxabi.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <map>
#include <optional>
#include <set>
#include <string_view>

namespace norvane_unwind {

// Finds the last entry that starts at or below the address, which need not cover it: callers check
// that with covers. The table must be sorted by table_start. The result points into the caller's
// table, and is null for an empty table or an address before the first entry.
const UnwindInfo::Entry* lookup(std::span<const UnwindInfo::Entry> table, std::uint64_t address) {
  if (table.empty() || address < table.front().table_start) return nullptr;
  // The same halving as the unwinder's, so that entries sharing a start address are met as it meets them.
  std::size_t mid = table.size() - 1;
  if (address < table[mid].table_start) {
    std::size_t lo = 0;
    std::size_t hi = mid;
    // While this runs, the address lies at or after table[lo] and before table[hi], so mid + 1 is
    // at most hi and stays inside the table. With starts 0x10, 0x20, 0x20, 0x30 and address 0x20,
    // mid is first 1, the entry after it also starts at 0x20, so lo becomes 2 and the second of
    // the twins is returned.
    while (lo < hi) {
      mid = (lo + hi) / 2;
      if (address < table[mid].table_start) {
        hi = mid;
      } else if (address >= table[mid + 1].table_start) {
        lo = mid + 1;
      } else {
        break;
      }
    }
  }
  return &table[mid];
}

namespace {

// The start files' own code, compiled without unwind information: the start and end of the initialisers'
// sections, and crtbegin's helpers that run before main and after exit.
constexpr std::array<std::string_view, 6> start_file_functions = {
    "_init", "_fini", "deregister_tm_clones", "register_tm_clones", "__do_global_dtors_aux", "frame_dummy"};

std::string hex(std::uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "%#llx", static_cast<unsigned long long>(value));
  return text;
}

// A symbol's name as the source spells it, where it is a C++ name.
std::string readable(const std::string& name) {
  int status = 0;
  char* demangled = abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status);
  // A null result means the name is not a mangled one, as with C functions, so it is shown
  // unchanged. Otherwise the buffer comes from malloc and has to be released with free once
  // copied.
  if (demangled == nullptr) return name;
  std::string text = demangled;
  std::free(demangled);
  return text;
}

// The end is exclusive: start 0x1000 and size 0x20 give 0x1000..0x1020.
std::string range(std::uint64_t start, std::uint64_t size) { return hex(start) + ".." + hex(start + size); }

// Subtracting after the first comparison avoids computing start + size, which could overflow. A
// description of size 0 covers no address, not even its own start.
bool covers(const Description& description, std::uint64_t address) {
  return address >= description.start && address - description.start < description.size;
}

}  // namespace

std::vector<std::string> faults(const UnwindInfo& info) {
  std::vector<std::string> found;
  const auto& table = info.table;
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (table[i].table_start != table[i].description.start) {
      found.push_back("the table's entry for " + hex(table[i].table_start) + " leads to a description that starts at " +
                          hex(table[i].description.start));
    }
    // The first entry has no predecessor; the checks below compare neighbours in the table as it
    // was read, before any sorting.
    if (i == 0) continue;
    if (table[i].table_start < table[i - 1].table_start) {
      found.push_back("the table is not sorted: " + hex(table[i].table_start) + " follows " +
                          hex(table[i - 1].table_start));
    } else if (table[i].table_start == table[i - 1].table_start) {
      // Twins matter because lookup can reach only one of them. If an empty description and a real
      // one share a start, the sizes in the message, such as 0 and 64, show which entry hides or
      // is hidden.
      found.push_back("two entries of the table start at " + hex(table[i].table_start) + " (their descriptions cover " +
                          std::to_string(table[i - 1].description.size) + " and " +
                          std::to_string(table[i].description.size) + " bytes)");
    }
  }
  // A sorted copy, so that an unsorted table is reported once above and the walks below still mean something.
  auto sorted = table;
  // Stable, so that entries with equal starts keep the order they had in the file; that order
  // decides which of them lookup returns.
  std::ranges::stable_sort(sorted, {}, &UnwindInfo::Entry::table_start);

  for (const auto& description : info.descriptions) {
    // An empty description has no code to unwind through, so it need not be reachable.
    if (description.size == 0) continue;
    const auto* entry = lookup(sorted, description.start);
    // Any entry that covers the start satisfies this, even when it comes from another description.
    if (entry == nullptr || !covers(entry->description, description.start)) {
      found.push_back("the description of " + range(description.start, description.size) +
                          " cannot be found through the table");
    }
  }

  // Several symbols can name the same code, as aliases do. Only the first with a given start and
  // size is walked, so a gap is reported once, under that first name.
  std::set<std::pair<std::uint64_t, std::uint64_t>> walked;
  for (const auto& function : info.functions) {
    if (function.size == 0 || std::ranges::find(start_file_functions, function.name) != start_file_functions.end()) {
      continue;
    }
    if (!walked.emplace(function.start, function.size).second) continue;
    const std::uint64_t end = function.start + function.size;
    // Hops from description to description instead of testing each address. A function at 0x1000
    // of size 0x100 with descriptions 0x1000..0x1080 and 0x1080..0x1100 takes two lookups, at
    // 0x1000 and 0x1080, and then address equals end.
    for (std::uint64_t address = function.start; address < end;) {
      const auto* entry = lookup(sorted, address);
      if (entry == nullptr || !covers(entry->description, address)) {
        found.push_back(readable(function.name) + " (" + range(function.start, function.size) + "): no description covers " +
                            hex(address) +
                            (entry == nullptr ? std::string()
                                              : " (the lookup finds the one of " +
                                                    range(entry->description.start, entry->description.size) + ")"));
        // Only the first gap of a function is reported: without a covering description there is no
        // end to continue from.
        break;
      }
      address = entry->description.start + entry->description.size;
    }
  }
  return found;
}

namespace {

// The pointer encodings of the exception-handling frame sections.
constexpr std::uint8_t pe_omit = 0xff;
// An encoding byte holds the value's width and signedness in its low four bits and what to add to
// it in the next three. 0x1b, for example, is pe_pcrel with pe_sdata4. The top bit, which marks an
// indirect pointer, lies outside both masks.
constexpr std::uint8_t pe_format = 0x0f;
constexpr std::uint8_t pe_application = 0x70;
constexpr std::uint8_t pe_absptr = 0x00, pe_uleb128 = 0x01, pe_udata2 = 0x02, pe_udata4 = 0x03, pe_udata8 = 0x04,
                       pe_sleb128 = 0x09, pe_sdata2 = 0x0a, pe_sdata4 = 0x0b, pe_sdata8 = 0x0c;
constexpr std::uint8_t pe_pcrel = 0x10, pe_datarel = 0x30;

// The address is the section's place in the loaded program, not in the file. The bytes are
// borrowed from the mapping and must not outlive it.
struct Section {
  std::uint64_t address = 0;
  std::span<const unsigned char> bytes;
};

// A cursor over one section's bytes that knows the address of each.
class Reader {
 public:
  Reader(Section section, std::size_t offset = 0) : section_(section), offset_(offset) {}

  std::uint64_t address() const { return section_.address + offset_; }
  std::size_t offset() const { return offset_; }
  bool at_end() const { return offset_ >= section_.bytes.size(); }

  // Copies with memcpy because the records give no alignment for T. The second test covers an
  // offset past the end, where the unsigned subtraction wraps to a huge number and would pass the
  // first. A failed read leaves the cursor where it was.
  template <typename T>
  std::optional<T> fixed() {
    if (section_.bytes.size() - offset_ < sizeof(T) || offset_ > section_.bytes.size()) return std::nullopt;
    T value{};
    std::memcpy(&value, section_.bytes.data() + offset_, sizeof(T));
    offset_ += sizeof(T);
    return value;
  }

  // Seven bits a byte, lowest first, with the top bit set on all but the last: 0xe5 0x8e 0x26 is
  // 101 + (14 << 7) + (38 << 14) = 624485. Ten bytes without a last one fail, which also bounds
  // the loop.
  std::optional<std::uint64_t> uleb() {
    std::uint64_t value = 0;
    for (unsigned shift = 0; shift < 64; shift += 7) {
      const auto byte = fixed<std::uint8_t>();
      if (!byte) return std::nullopt;
      value |= std::uint64_t(*byte & 0x7f) << shift;
      if ((*byte & 0x80) == 0) return value;
    }
    return std::nullopt;
  }

  std::optional<std::int64_t> sleb() {
    std::int64_t value = 0;
    unsigned shift = 0;
    for (; shift < 64; shift += 7) {
      const auto byte = fixed<std::uint8_t>();
      if (!byte) return std::nullopt;
      value |= std::int64_t(*byte & 0x7f) << shift;
      if ((*byte & 0x80) == 0) {
        // Bit 0x40 of the last byte is the sign and is spread over the bits above those read: the
        // single byte 0x78 is 120, and or-ing in -128 gives -8. A tenth byte already reaches bit
        // 63, so nothing is left to fill and the shift would be out of range.
        if (shift + 7 < 64 && (*byte & 0x40) != 0) value |= -(std::int64_t(1) << (shift + 7));
        return value;
      }
    }
    return std::nullopt;
  }

  // The view excludes the terminating zero but the cursor moves past it. It points into the
  // section's bytes, and text without a zero before the section's end fails.
  std::optional<std::string_view> text() {
    const auto* begin = reinterpret_cast<const char*>(section_.bytes.data()) + offset_;
    const auto left = section_.bytes.size() - std::min(offset_, section_.bytes.size());
    const auto* nul = static_cast<const char*>(std::memchr(begin, 0, left));
    if (nul == nullptr) return std::nullopt;
    offset_ += static_cast<std::size_t>(nul - begin) + 1;
    return std::string_view(begin, static_cast<std::size_t>(nul - begin));
  }

  // A pointer in `encoding`, relative to `data_base` where the encoding says so. Indirect pointers are not
  // followed: the frame sections' start addresses never are.
  std::optional<std::uint64_t> encoded(std::uint8_t encoding, std::uint64_t data_base = 0) {
    // Taken before the value is read, since a pc-relative pointer counts from its own first byte
    // rather than from the one after it.
    const std::uint64_t here = address();
    std::optional<std::uint64_t> value;
    switch (encoding & pe_format) {
      case pe_absptr:
      case pe_udata8:
        value = fixed<std::uint64_t>();
        break;
      case pe_sdata8:
        if (const auto read = fixed<std::int64_t>()) value = std::uint64_t(*read);
        break;
      case pe_uleb128:
        value = uleb();
        break;
      case pe_sleb128:
        if (const auto read = sleb()) value = std::uint64_t(*read);
        break;
      case pe_udata2:
        if (const auto read = fixed<std::uint16_t>()) value = *read;
        break;
      case pe_sdata2:
        // Widened through a signed type first, so that a negative distance keeps its sign and the
        // unsigned addition below wraps to the right address: -0x10 read at 0x2000 gives 0x1ff0.
        if (const auto read = fixed<std::int16_t>()) value = std::uint64_t(std::int64_t(*read));
        break;
      case pe_udata4:
        if (const auto read = fixed<std::uint32_t>()) value = *read;
        break;
      case pe_sdata4:
        if (const auto read = fixed<std::int32_t>()) value = std::uint64_t(std::int64_t(*read));
        break;
      default:
        return std::nullopt;
    }
    if (!value) return std::nullopt;
    switch (encoding & pe_application) {
      case 0:
        return value;
      case pe_pcrel:
        return *value + here;
      case pe_datarel:
        return *value + data_base;
      // Other bases, such as the text section or the function's start, are refused rather than
      // decoded to a wrong address.
      default:
        return std::nullopt;
    }
  }

  bool skip(std::size_t count) {
    if (section_.bytes.size() - std::min(offset_, section_.bytes.size()) < count) return false;
    offset_ += count;
    return true;
  }

 private:
  Section section_;
  std::size_t offset_;
};

// The pointer encoding of the start addresses of a common entry's descriptions (its augmentation's "R").
std::optional<std::uint8_t> description_encoding(Reader cie) {
  const auto version = cie.fixed<std::uint8_t>();
  const auto augmentation = cie.text();
  if (!version || !augmentation) return std::nullopt;
  // The old "eh" augmentation puts an eight-byte pointer ahead of the alignment factors.
  if (augmentation->find("eh") != std::string_view::npos && !cie.skip(8)) return std::nullopt;
  // The code and data alignment factors are read only to get past them, as is the return address
  // register below, which is a single byte in version 1 and a uleb128 later.
  if (!cie.uleb() || !cie.sleb()) return std::nullopt;
  if (*version == 1 ? !cie.fixed<std::uint8_t>() : !cie.uleb()) return std::nullopt;
  // Without a leading 'z' there is no augmentation data to hold an encoding, so addresses are
  // plain eight-byte values.
  if (augmentation->empty() || augmentation->front() != 'z') return pe_absptr;
  if (!cie.uleb()) return std::nullopt;
  // The data follows in the order of the letters, so whatever precedes 'R' must be consumed at its
  // exact size. An unknown letter has an unknown size and ends the attempt.
  for (const char letter : augmentation->substr(1)) {
    switch (letter) {
      case 'R':
        return cie.fixed<std::uint8_t>();
      case 'L':
        if (!cie.fixed<std::uint8_t>()) return std::nullopt;
        break;
      case 'P': {
        const auto encoding = cie.fixed<std::uint8_t>();
        if (!encoding || !cie.encoded(*encoding)) return std::nullopt;
        break;
      }
      case 'S':
      case 'B':
      case 'G':
        break;
      default:
        return std::nullopt;
    }
  }
  return pe_absptr;
}

// The description whose record begins at `offset` of `.eh_frame`; none for a common entry or a bad record.
std::optional<Description> description_at(Section eh_frame, std::size_t offset, bool& is_cie, std::size_t& next) {
  Reader record(eh_frame, offset);
  const auto length32 = record.fixed<std::uint32_t>();
  if (!length32) return std::nullopt;
  std::uint64_t length = *length32;
  // This value in the 32-bit length announces that the real length follows in 64 bits.
  if (length == 0xffffffff) {
    const auto length64 = record.fixed<std::uint64_t>();
    if (!length64) return std::nullopt;
    length = *length64;
  }
  // The length counts from after the length field, so it is added to the cursor's present offset,
  // not to the record's.
  next = record.offset() + length;
  if (length == 0 || next > eh_frame.bytes.size()) {
    is_cie = true;
    return std::nullopt;
  }
  const std::size_t id_offset = record.offset();
  const auto id = record.fixed<std::uint32_t>();
  if (!id) return std::nullopt;
  is_cie = *id == 0;
  // Zero in this field marks a common entry. A distance larger than the field's own offset would
  // lead before the section and wrap below.
  if (is_cie || *id > id_offset) return std::nullopt;
  // The pointer counts back from its own place to the common entry's record, whose length and zero id come
  // before what it holds.
  Reader cie(eh_frame, id_offset - *id);
  const auto cie_length = cie.fixed<std::uint32_t>();
  if (!cie_length || (*cie_length == 0xffffffff && !cie.fixed<std::uint64_t>()) || !cie.fixed<std::uint32_t>()) {
    return std::nullopt;
  }
  const auto encoding = description_encoding(cie);
  if (!encoding) return std::nullopt;
  const auto start = record.encoded(*encoding);
  // The size is a count, not an address, so only the format half of the encoding applies: with
  // 0x1b the start is pc-relative and the size a plain four-byte value, read right after it.
  const auto size = record.encoded(*encoding & pe_format);
  if (!start || !size) return std::nullopt;
  return Description{*start, *size};
}

}  // namespace

std::expected<UnwindInfo, std::string> read_elf(const std::filesystem::path& path) {
  // Mapped, not read: of a program of a few hundred megabytes only the sections below are touched, not its
  // debugging information.
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return std::unexpected("cannot be opened");
  struct stat status {};
  if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(descriptor);
    return std::unexpected("cannot be read");
  }
  const auto length = static_cast<std::size_t>(status.st_size);
  // An empty file cannot be mapped, so it is kept from mmap and gets its own message below. The
  // mapping stays valid after the descriptor is closed.
  void* mapped = length == 0 ? MAP_FAILED : ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE, descriptor, 0);
  ::close(descriptor);
  if (length == 0) return std::unexpected("is not an ELF file");
  if (mapped == MAP_FAILED) return std::unexpected("cannot be read");
  // Unmaps on every return from here on. What goes into UnwindInfo is therefore copied out, never
  // a view of the file.
  const std::unique_ptr<void, std::function<void(void*)>> unmap(mapped, [length](void* at) { ::munmap(at, length); });
  const std::span<const unsigned char> file(static_cast<const unsigned char*>(mapped), length);

  Elf64_Ehdr header{};
  if (file.size() < sizeof header) return std::unexpected("is not an ELF file");
  std::memcpy(&header, file.data(), sizeof header);
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) return std::unexpected("is not an ELF file");
  // The structures are copied as they stand, without swapping bytes or converting widths, so other
  // classes and byte orders are turned away.
  if (header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_ident[EI_DATA] != ELFDATA2LSB) {
    return std::unexpected("is not a 64-bit little-endian ELF file");
  }
  // Dividing the room left avoids an overflow that multiplying the count could cause. The last
  // test also refuses a table of no sections, so the names' section can be indexed below.
  if (header.e_shentsize != sizeof(Elf64_Shdr) || header.e_shoff > file.size() ||
      (file.size() - header.e_shoff) / sizeof(Elf64_Shdr) < header.e_shnum || header.e_shstrndx >= header.e_shnum) {
    return std::unexpected("has a damaged section table");
  }
  std::vector<Elf64_Shdr> sections(header.e_shnum);
  std::memcpy(sections.data(), file.data() + header.e_shoff, sections.size() * sizeof(Elf64_Shdr));
  const auto bytes_of = [&](const Elf64_Shdr& section) -> std::optional<std::span<const unsigned char>> {
    // Such a section occupies no bytes in the file, so its offset and size say nothing about the
    // file's; it is empty, not damaged.
    if (section.sh_type == SHT_NOBITS) return std::span<const unsigned char>();
    if (section.sh_offset > file.size() || file.size() - section.sh_offset < section.sh_size) return std::nullopt;
    return std::span<const unsigned char>(file.data() + section.sh_offset, section.sh_size);
  };
  const auto names = bytes_of(sections[header.e_shstrndx]);
  if (!names) return std::unexpected("has a damaged section table");
  const auto name_of = [&](const Elf64_Shdr& section) {
    if (section.sh_name >= names->size()) return std::string_view();
    const auto* begin = reinterpret_cast<const char*>(names->data()) + section.sh_name;
    // Bounded by the names' section, so a name without a terminating zero ends where the section
    // does.
    return std::string_view(begin, strnlen(begin, names->size() - section.sh_name));
  };

  std::optional<Section> hdr;
  std::optional<Section> eh_frame;
  const Elf64_Shdr* symbols = nullptr;
  for (const auto& section : sections) {
    const auto name = name_of(section);
    if (name == ".eh_frame_hdr" || name == ".eh_frame") {
      const auto bytes = bytes_of(section);
      if (!bytes) return std::unexpected("has a damaged " + std::string(name) + " section");
      (name == ".eh_frame" ? eh_frame : hdr) = Section{section.sh_addr, *bytes};
    } else if (section.sh_type == SHT_SYMTAB) {
      // Points into the sections vector, which must not grow or move while this is in use.
      symbols = &section;
    }
  }
  if (!hdr || !eh_frame) return std::unexpected("has no unwind search table (.eh_frame_hdr and .eh_frame)");

  UnwindInfo info;
  // The search table: a version, the encodings of the frame section's address, of the count and of the table,
  // then pairs of start address and description address, both relative to the table's own section.
  Reader table(*hdr);
  const auto version = table.fixed<std::uint8_t>();
  const auto frame_encoding = table.fixed<std::uint8_t>();
  const auto count_encoding = table.fixed<std::uint8_t>();
  const auto table_encoding = table.fixed<std::uint8_t>();
  if (!version || *version != 1 || !frame_encoding || !count_encoding || !table_encoding) {
    return std::unexpected("has a search table of an unknown version");
  }
  // The address of .eh_frame is decoded only to move the cursor to the count; the section's own
  // header supplies the address used below.
  if (*frame_encoding != pe_omit && !table.encoded(*frame_encoding, hdr->address)) {
    return std::unexpected("has a damaged search table");
  }
  if (*count_encoding == pe_omit || *table_encoding == pe_omit) {
    return std::unexpected("has a search table without entries (the unwinder falls back to reading every description)");
  }
  const auto count = table.encoded(*count_encoding, hdr->address);
  if (!count) return std::unexpected("has a damaged search table");
  for (std::uint64_t i = 0; i < *count; ++i) {
    const auto start = table.encoded(*table_encoding, hdr->address);
    const auto record = table.encoded(*table_encoding, hdr->address);
    if (!start || !record) return std::unexpected("has a search table shorter than its count");
    // The lower bound is tested first because the subtraction would wrap for a record before
    // .eh_frame.
    if (*record < eh_frame->address || *record - eh_frame->address >= eh_frame->bytes.size()) {
      return std::unexpected("has a table entry for " + hex(*start) + " that leads outside .eh_frame");
    }
    bool is_cie = false;
    std::size_t next = 0;
    const auto description = description_at(*eh_frame, *record - eh_frame->address, is_cie, next);
    // An entry that leads to a common entry or to the terminator is refused here too, since
    // neither describes any code.
    if (!description) {
      return std::unexpected("has a table entry for " + hex(*start) + " that leads to no description");
    }
    info.table.push_back({*start, *description});
  }

  // Every description of the frame section, in order, up to its terminator.
  for (std::size_t offset = 0; offset < eh_frame->bytes.size();) {
    bool is_cie = false;
    std::size_t next = 0;
    const auto description = description_at(*eh_frame, offset, is_cie, next);
    if (description) {
      info.descriptions.push_back(*description);
    } else if (!is_cie) {
      return std::unexpected("has a damaged .eh_frame record at offset " + std::to_string(offset));
    }
    if (next <= offset || next > eh_frame->bytes.size()) break;
    offset = next;
  }

  // The functions: every defined function symbol in code.
  if (symbols == nullptr) return std::unexpected("has no symbol table (a stripped program cannot be walked)");
  if (symbols->sh_link >= sections.size()) return std::unexpected("has a damaged symbol table");
  const auto symbol_bytes = bytes_of(*symbols);
  const auto symbol_names = bytes_of(sections[symbols->sh_link]);
  if (!symbol_bytes || !symbol_names) return std::unexpected("has a damaged symbol table");
  for (std::size_t offset = 0; offset + sizeof(Elf64_Sym) <= symbol_bytes->size(); offset += sizeof(Elf64_Sym)) {
    Elf64_Sym symbol{};
    std::memcpy(&symbol, symbol_bytes->data() + offset, sizeof symbol);
    // The reserved indices, such as that of absolute symbols, name no real section, so they are
    // ruled out before the index is used to look up the section's flags.
    if (ELF64_ST_TYPE(symbol.st_info) != STT_FUNC || symbol.st_shndx == SHN_UNDEF || symbol.st_shndx >= SHN_LORESERVE ||
        symbol.st_shndx >= sections.size() || (sections[symbol.st_shndx].sh_flags & SHF_EXECINSTR) == 0) {
      continue;
    }
    std::string name;
    if (symbol.st_name < symbol_names->size()) {
      const auto* begin = reinterpret_cast<const char*>(symbol_names->data()) + symbol.st_name;
      name.assign(begin, strnlen(begin, symbol_names->size() - symbol.st_name));
    }
    // Symbols of size 0 are kept, so they count towards the functions listed; faults skips them.
    info.functions.push_back({std::move(name), symbol.st_value, symbol.st_size});
  }
  return info;
}

}  // namespace norvane_unwind
