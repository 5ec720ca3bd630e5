#pragma once
// A template checked against its report's data sources.
#include <QStringList>

class TSestava;

// The fields the template names that the report's data sources lack, each once, in the
// template's order; reads no row. Prepare refuses such a template with the first of them.
QStringList ReportMissingFields(TSestava& report);
