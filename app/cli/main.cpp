#include <iostream>
int main(int argc, char** argv) {
    std::cerr << "quillon-cli: no command\n";
    return 2;
}
