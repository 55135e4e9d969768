// What the catalogue says about a quiz being edited: its file name or its
// title already a quiz's of the catalogue.
#pragma once

#include <string>
#include <vector>

#include "quizrules/data_directory.h"
#include "quizrules/quiz.h"
#include "workshop/quiz_form.h"

namespace workshop {

// `editing` is the file name the form was loaded from ("" for a new quiz):
// that quiz is the one the form replaces, and nothing is said of it.
void add_catalogue_findings(const std::vector<quizrules::CatalogueEntry>& catalogue, const quizrules::Quiz& quiz,
                            const std::string& editing, std::vector<FormFinding>* findings);

}  // namespace workshop
