#pragma once
// The classes the IDE's form definitions may name, registered before any form is read.

void RegisterIdeClasses();
