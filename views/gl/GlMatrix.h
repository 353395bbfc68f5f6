#pragma once
// Column-order 4 x 4 matrices as OpenGL's fixed pipeline builds them: each
// helper multiplies m on the right, as glFrustum, glOrtho, glTranslatef,
// glRotated and glScaled do to the current matrix. The views build their
// matrices here in doubles and load them, so picking needs no GL.

void MatIdentity(double m[16]);
void MatOrtho(double m[16], double l, double r, double b, double t, double n, double f);
void MatFrustum(double m[16], double l, double r, double b, double t, double n, double f);
void MatMultiplyRight(double m[16], const double r[16]);
void MatTranslate(double m[16], double x, double y, double z);
void MatRotate(double m[16], double angleDeg, double x, double y, double z);
void MatScale(double m[16], double s);
