// SPDX-License-Identifier: GPL-3.0-or-later
// Zip packages made in memory with libzip, for workbook reader tests and the fuzz target.
#pragma once

#include <zip.h>

#include <string>
#include <utility>
#include <vector>

namespace sw7240::test {

// Builds zip packages in memory and reads parts back out of them, through libzip. WorkbookParts
// turns sheet XML into the list of named parts a workbook needs, ZipOf packs such a list into the
// bytes of a zip file, and PartOf unpacks one part of such bytes. The caller may change the list
// between the first two steps, for example to store a part uncompressed or give it a password. A
// package that cannot be built or opened comes back as an empty string, without an error code.
struct ZipPart {
  // The password is not an argument: a test sets it on the finished part before calling ZipOf.
  ZipPart(std::string n, std::string c, bool s = false)
      : name(std::move(n)), content(std::move(c)), stored(s) {}
  std::string name;
  std::string content;
  bool stored = false;   // no compression (else deflate)
  std::string password;  // AES-256 encrypted when not empty
};

// The bytes of a zip file holding the parts; empty when libzip refused.
inline std::string ZipOf(const std::vector<ZipPart>& parts) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_error_fini(&error);
  if (target == nullptr) return {};
  // A second reference keeps the buffer alive: zip_close drops the archive's own, and the finished
  // bytes are read from target afterwards.
  zip_source_keep(target);
  zip_t* zip = zip_open_from_source(target, ZIP_TRUNCATE, nullptr);
  if (zip == nullptr) {
    zip_source_free(target);
    return {};
  }
  for (const ZipPart& part : parts) {
    // The last argument, 0, leaves the memory with the part, and libzip reads it only in
    // zip_close, so parts must stay unchanged until then.
    zip_source_t* source = zip_source_buffer(zip, part.content.data(), part.content.size(), 0);
    const zip_int64_t index = zip_file_add(zip, part.name.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
      // Only a successful add takes over the source. A repeated name is refused without
      // ZIP_FL_OVERWRITE, so the first part of that name stays and the later one is left out.
      zip_source_free(source);
      continue;
    }
    const auto at = static_cast<zip_uint64_t>(index);
    zip_set_file_compression(zip, at, part.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 9);
    if (!part.password.empty()) {
      zip_file_set_encryption(zip, at, ZIP_EM_AES_256, part.password.c_str());
    }
  }
  std::string bytes;
  if (zip_close(zip) != 0) {
    zip_discard(zip);
  } else if (zip_source_open(target) == 0) {
    char buffer[1 << 14];
    zip_int64_t n;
    while ((n = zip_source_read(target, buffer, sizeof buffer)) > 0) {
      bytes.append(buffer, static_cast<size_t>(n));
    }
    zip_source_close(target);
  }
  zip_source_free(target);
  return bytes;
}

// The smallest parts of a workbook around the given sheet XML parts (sheet1.xml, ...),
// with optional shared strings and styles.
inline std::vector<ZipPart> WorkbookParts(
    const std::vector<std::pair<std::string, std::string>>& sheets,
    const std::string& sharedStrings = std::string(), const std::string& styles = std::string(),
    const std::string& workbookPr = std::string()) {
  const std::string main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
  const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
  std::string list;
  std::string relations;
  std::vector<ZipPart> parts;
  for (size_t i = 0; i < sheets.size(); ++i) {
    // The first sheet, i = 0, gets number 1: id rId1 and part xl/worksheets/sheet1.xml. Names and
    // sheet content go in unescaped, so callers pass text that is already XML.
    const std::string n = std::to_string(i + 1);
    list += "<sheet name=\"" + sheets[i].first + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
    relations += "<Relationship Id=\"rId" + n + "\" Type=\"" + rel +
                 "/worksheet\" Target=\"worksheets/sheet" + n + ".xml\"/>";
    parts.push_back({"xl/worksheets/sheet" + n + ".xml", "<worksheet xmlns=\"" + main +
                                                             "\"><sheetData>" + sheets[i].second +
                                                             "</sheetData></worksheet>"});
  }
  if (!sharedStrings.empty()) {
    relations += "<Relationship Id=\"rIdS\" Type=\"" + rel +
                 "/sharedStrings\" Target=\"sharedStrings.xml\"/>";
    parts.push_back(
        {"xl/sharedStrings.xml", "<sst xmlns=\"" + main + "\">" + sharedStrings + "</sst>"});
  }
  if (!styles.empty()) {
    // This target starts at the package root, while the others are relative to the folder of the
    // workbook part.
    relations +=
        "<Relationship Id=\"rIdT\" Type=\"" + rel + "/styles\" Target=\"/xl/styles.xml\"/>";
    parts.push_back(
        {"xl/styles.xml", "<styleSheet xmlns=\"" + main + "\">" + styles + "</styleSheet>"});
  }
  parts.push_back({"_rels/.rels",
                   "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                   "relationships\"><Relationship Id=\"rId1\" Type=\"" +
                       rel + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"});
  parts.push_back({"xl/workbook.xml", "<workbook xmlns=\"" + main + "\" xmlns:r=\"" + rel + "\">" +
                                          workbookPr + "<sheets>" + list + "</sheets></workbook>"});
  parts.push_back({"xl/_rels/workbook.xml.rels",
                   "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                   "relationships\">" +
                       relations + "</Relationships>"});
  return parts;
}

// The content of one part of a zip file; empty when it is not there.
inline std::string PartOf(const std::string& bytes, const std::string& name) {
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, nullptr);
  if (source == nullptr) return {};
  zip_t* zip = zip_open_from_source(source, ZIP_RDONLY, nullptr);
  if (zip == nullptr) {
    zip_source_free(source);
    return {};
  }
  std::string content;
  // A part that is missing, empty or encrypted gives the same empty result, since no password is
  // set here.
  if (zip_file_t* file = zip_fopen(zip, name.c_str(), 0)) {
    char buffer[1 << 14];
    zip_int64_t n;
    while ((n = zip_fread(file, buffer, sizeof buffer)) > 0) {
      content.append(buffer, static_cast<size_t>(n));
    }
    zip_fclose(file);
  }
  // Opening handed source to the archive, so this frees both; nothing was changed, so there is
  // nothing to write.
  zip_discard(zip);
  return content;
}

}  // namespace sw7240::test
