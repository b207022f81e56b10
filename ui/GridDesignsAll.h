#pragma once

// Registers the designed grid columns of every library that named its
// registration function with velmora_grid_designs() in CMake. Generated at
// build time into the library velmora_griddesigns; the program and the
// factory Configs.qdb generator call it once at start.
void RegisterAllGridDesigns();
