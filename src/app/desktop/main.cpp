/*
 * Hands the whole process to run(), which never returns, with the configuration unadjusted.
 */
#include "app/desktop/run.hpp"

int main() { velmora::desktop::run(); }
