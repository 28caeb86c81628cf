// The entry that the report-form fuzzer and its corpus replay test share. The input's first line
// is a request's parameter string (as after "RowDetail&": KEY, PROJECT, KEYCOLUMN), its second
// line the request's cookie text, and the rest a report form. The form is rendered, and the same
// rest is also handled as the text of one tag. No project directory is given, so no project loads
// and no database is reached: the scanner, the tag parser, the navigation and the failure texts
// are what run.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zelto {

// Returns 0 always; a crash, a hang or an escaping exception is a fault.
int FuzzReportFormBytes(const std::uint8_t* data, std::size_t size);

}  // namespace zelto
