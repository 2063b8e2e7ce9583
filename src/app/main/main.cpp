#include "app/routes/WindowRoutes.h"
#include "app/startup/modStatup.h"

int main(int argc, char *argv[]) { return Main(argc, argv, MakeWindowRoutes()); }
