// float4 main(float4 Pos : SV_POSITION, float4 Color : COLOR0, float2 Tex : TEXCOORD0) : SV_TARGET0 {
//     float2 p = Tex;
//     float r = length(p);
//     float a = clamp(atan2(p.x, -p.y), -0.7855, 0.7855);
//     float mouth = saturate((0.100976564 - length(p - float2(0.6 * sin(a), -0.6 * cos(a)))) * 512);
//     if (r < 0.49902344) mouth = 0;
//     float e1 = saturate((0.100976564 - length(p - float2(-0.33, 0.33))) * 512);
//     float e2 = saturate((0.100976564 - length(p - float2(0.33, 0.33))) * 512);
//     float n = saturate((0.08097656 - length(p - float2(0, -0.1))) * 512);
//     float d = saturate((0.9995117 - r) * 512);
//     return float4(Color.rgb, (1 - max(max(max(mouth, e1), e2), n)) * d * Color.a);
// }
// (c - x) * 512 is computed as x * -512 + c * 512, which rounds identically: scaling by 512 is exact.
ps_5_0
.input SV_POSITION 0 v0 xyzw float position
.input COLOR 0 v1 xyzw float none
.input TEXCOORD 0 v2 xy float none
.output SV_TARGET 0 o0 xyzw float none
.rdef creator "Qorvane qrv-dxbc 1.0" flags 0x100
.stat
dcl_globalFlags refactoringAllowed
dcl_input_ps linear v1.xyzw
dcl_input_ps linear v2.xy
dcl_output o0.xyzw
dcl_temps 2
// begin atan2: r0.x = atan2(v2.x, -v2.y), using r0 only.
// atan(t) on [0, 1] is t * P(t*t), P a degree-7 minimax fit (error 3.8e-8 before rounding); the
// octant is restored from the signs and the larger magnitude. Measured error: see the shader tests.
min r0.x, |v2.x|, |v2.y|
max r0.y, |v2.x|, |v2.y|
div r0.x, r0.x, r0.y
mul r0.y, r0.x, r0.x
mad r0.z, r0.y, l(-0.004054563), l(0.021862954)
mad r0.z, r0.z, r0.y, l(-0.055912342)
mad r0.z, r0.z, r0.y, l(0.09642201)
mad r0.z, r0.z, r0.y, l(-0.13908632)
mad r0.z, r0.z, r0.y, l(0.19946566)
mad r0.z, r0.z, r0.y, l(-0.33329862)
mad r0.z, r0.z, r0.y, l(0.99999934)
mul r0.x, r0.z, r0.x
lt r0.y, |v2.y|, |v2.x|
add r0.z, -r0.x, l(1.5707964)
movc r0.x, r0.y, r0.z, r0.x
lt r0.y, l(0.0), v2.y
add r0.z, -r0.x, l(3.1415927)
movc r0.x, r0.y, r0.z, r0.x
lt r0.y, v2.x, l(0.0)
mov r0.z, -r0.x
movc r0.x, r0.y, r0.z, r0.x
// end atan2
max r0.x, r0.x, l(-0.7855)
min r0.x, r0.x, l(0.7855)
sincos r0.x, r0.y, r0.x
mad r0.xy, r0.xyxx, l(-0.6, 0.6, 0, 0), v2.xyxx
dp2 r0.x, r0.xyxx, r0.xyxx
sqrt r0.x, r0.x
mad_sat r0.x, r0.x, l(-512.0), l(51.7)
dp2 r0.y, v2.xyxx, v2.xyxx
sqrt r0.y, r0.y
ge r0.z, r0.y, l(0.49902344)
and r0.x, r0.x, r0.z
add r1.xyzw, v2.xyxy, l(0.33, -0.33, -0.33, -0.33)
dp2 r1.x, r1.xyxx, r1.xyxx
dp2 r1.y, r1.zwzz, r1.zwzz
add r1.zw, v2.xxxy, l(0, 0, 0, 0.1)
dp2 r1.z, r1.zwzz, r1.zwzz
sqrt r1.xyz, r1.xyzx
mad_sat r1.xy, r1.xyxx, l(-512.0, -512.0, 0, 0), l(51.7, 51.7, 0, 0)
mad_sat r1.z, r1.z, l(-512.0), l(41.46)
max r0.x, r0.x, r1.x
max r0.x, r0.x, r1.y
max r0.x, r0.x, r1.z
mad_sat r0.y, r0.y, l(-512.0), l(511.75)
add r0.x, -r0.x, l(1.0)
mul r0.x, r0.x, r0.y
mul o0.w, r0.x, v1.w
mov o0.xyz, v1.xyzx
ret
