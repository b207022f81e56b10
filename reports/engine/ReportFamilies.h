#pragma once

// Registers the report definitions of every family library that named its
// registration function with velmora_report_family() in CMake. Generated at
// build time into the library velmora_reportfamilies; safe to call twice.
void RegisterAllReports();
