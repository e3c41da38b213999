#include "app/start_up.hpp"

int main() { return morvane::startUp(); }
