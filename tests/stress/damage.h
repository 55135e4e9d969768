// Ways to damage a table or an index file, each a plain change of bytes
// (a copy is damaged; the sound file comes from the harness).
#pragma once

#include <cstdint>
#include <string>

namespace stress {

uint16_t get16(const std::string& b, size_t at);
uint32_t get32(const std::string& b, size_t at);
void put16(std::string& b, size_t at, uint16_t v);
void put32(std::string& b, size_t at, uint32_t v);

// Tables.
std::string cut_to(const std::string& table, size_t bytes);
std::string cut_inside_records(const std::string& table);  // half the records, the last one cut
std::string count_past_the_end(const std::string& table);
std::string descriptors_without_end(const std::string& table);
std::string field_wider_than_record(const std::string& table);

// Indexes (the root must be a branch page for the child cases).
std::string root_outside(const std::string& index);
std::string root_off_a_page(const std::string& index);
std::string child_outside(const std::string& index);
std::string child_at_itself(const std::string& index);
// The page the root's first child names becomes the first page of `other`.
std::string child_at_page_of(const std::string& index, const std::string& other);
std::string keys_out_of_order(const std::string& index);

// The offset of the root page, and of the page its first child names (the
// root itself when it is a leaf).
uint32_t root_of(const std::string& index);
uint32_t first_child_of(const std::string& index, uint32_t page);

}  // namespace stress
