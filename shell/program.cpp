/*
 * Prepares the application for its message loop, creating Form2 first as main form.
 */
#include "shell/program.h"

#include "platform/vcl/application.h"
#include "shell/restar.h"
#include "shell/unit2.h"

void CreateProgram() {
  Unit2Initialization();
  vcl::Application->SetTitle("Vantorel");
  vcl::Application->CreateForm(Form2);
  vcl::Application->CreateForm(Form1);
}
