// The floor for any loader that copies the file into memory: read dane.txt whole into
// one buffer and count its lines, nothing more.
#include <cstdio>
#include <filesystem>
#include <memory>

int main() {
    std::error_code ec;
    auto size = static_cast<std::size_t>(std::filesystem::file_size("dane.txt", ec));
    std::FILE *file = std::fopen("dane.txt", "rb");
    if (ec || !file)
        return 1;
    auto buffer = std::make_unique_for_overwrite<char[]>(size);
    std::size_t got = std::fread(buffer.get(), 1, size, file);
    std::fclose(file);
    std::size_t lines = 1;
    for (std::size_t i = 0; i < got; ++i)
        lines += buffer[i] == '\n';
    return lines > 0 ? 0 : 1;
}
