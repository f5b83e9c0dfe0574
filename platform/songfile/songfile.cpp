/*
 * Reads a song file through readFileHead and returns its bytes as unsigned values; a failed read
 * passes its error on unchanged.
 */
#include "platform/songfile/songfile.h"

#include "platform/files/datafile.h"

namespace plat {

Result<std::vector<std::uint8_t>> readSongFile(const std::string& name, std::size_t limit)
{
    Result<FileHead> head = readFileHead(name, limit, true);
    if (!head)
        return head.error();
    const std::vector<char>& bytes = head.value().bytes;
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

}  // namespace plat
