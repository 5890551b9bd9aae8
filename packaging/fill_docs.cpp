// Fills the manual's and the shell completion's templates with what the program's own tables say:
//   kavlo-rx4-docs TEMPLATE OUTPUT   the template with every @FRAGMENT@ filled in
//   kavlo-rx4-docs --schema          the JSON's description for docs/, in Markdown
// Built beside the program and run by the build; never packaged.
#include "cli/command_docs.h"

#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

int main(int argc, char* argv[])
{
    if (argc == 2 && std::string(argv[1]) == "--schema") {
        std::cout << kavlo::cli::jsonSchemaMarkdown();
        return 0;
    }
    if (argc != 3) {
        std::cerr << "usage: kavlo-rx4-docs TEMPLATE OUTPUT | --schema\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << "kavlo-rx4-docs: cannot read " << argv[1] << '\n';
        return 1;
    }
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    std::ofstream out(argv[2], std::ios::binary);
    out << kavlo::cli::fillTemplate(text);
    out.close();
    if (!out) {
        std::cerr << "kavlo-rx4-docs: cannot write " << argv[2] << '\n';
        return 1;
    }
    return 0;
}
