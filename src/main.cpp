/*
 * Hands the whole run to startUp and returns its result as the exit status.
 */
#include "errors/start_up.hpp"

int main() { return morvane::startUp(); }
