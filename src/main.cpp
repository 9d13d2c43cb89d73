#include "driver/zelko.h"

int main(int argc, char** argv) { return zelko::run_zelko(argc, argv); }
